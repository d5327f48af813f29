// The Qt face of a Listbox's rows: presents a ListboxRows store to a QTreeView as a two-level tree and
// turns what the store reports into the model's signals. Holds no rows of its own.
#pragma once

#include "framework/ListboxRows.h"

#include <QAbstractItemModel>

namespace fw {

class ListboxModel : public QAbstractItemModel, private ListboxRows::Observer {
public:
    explicit ListboxModel(QObject* parent = nullptr);

    ListboxRows& Rows() { return m_rows; }
    const ListboxRows& Rows() const { return m_rows; }

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Flat row of a model index, -1 for none; and back.
    int RowOfIndex(const QModelIndex& index) const;
    QModelIndex IndexOfRow(int row) const;
    QModelIndex TopIndex(int top) const { return createIndex(top, 0, quintptr(0)); }

private:
    // --- ListboxRows::Observer ---
    void BeginInsert(int top, int first, int last) override;
    void EndInsert() override { endInsertRows(); }
    void BeginRemove(int top, int first, int last) override;
    void EndRemove() override { endRemoveRows(); }
    void BeginReset() override { beginResetModel(); }
    void EndReset() override { endResetModel(); }
    void CellChanged(int top, int child, int column) override;
    void TopsWaiting() override;

    QModelIndex ParentIndex(int top) const { return top < 0 ? QModelIndex() : TopIndex(top); }
    quintptr ChildId(int top) const { return quintptr(m_rows.ChildListOf(top)) + 1; }
    int TopOfChild(const QModelIndex& child) const {
        return m_rows.TopOfChildList(static_cast<std::uint32_t>(child.internalId() - 1));
    }
    ListboxRows::Place PlaceOf(const QModelIndex& index) const {
        return index.internalId() == 0 ? ListboxRows::Place{index.row(), -1}
                                       : ListboxRows::Place{TopOfChild(index), index.row()};
    }

    ListboxRows m_rows;
};

} // namespace fw
