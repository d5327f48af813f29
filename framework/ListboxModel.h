// The Qt face of a Listbox's rows: presents a ListboxRows store as a flat list of the rows a view
// shows (top-level rows, each followed by its open child rows), and turns what the store reports
// into the model's signals. Holds no rows of its own, and keeps nothing per row: a view of it can
// show a million rows without a record for each.
#pragma once

#include "framework/ListboxRows.h"

#include <QAbstractItemModel>
#include <functional>
#include <string>

namespace fw {

class ListboxModel : public QAbstractItemModel, private ListboxRows::Observer {
public:
    explicit ListboxModel(QObject* parent = nullptr);

    ListboxRows& Rows() { return m_rows; }
    const ListboxRows& Rows() const { return m_rows; }

    // What assistive technology says of a row beside its name (its shortcut, for instance); the row as
    // the program counts them. Nothing when unset or empty.
    std::function<std::string(int row)> RowDescription;
    // What assistive technology calls a row without a name, so that a reader landing on one says
    // what it is; empty: nothing.
    std::string BlankRowName;

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // No heading: the list has none, and a screen reader would otherwise read the toolkit's "1".
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Flat row of the list (as the program counts them) of a model index, -1 for none; and back.
    int RowOfIndex(const QModelIndex& index) const;
    QModelIndex IndexOfRow(int row) const;
    // The index of a top-level row.
    QModelIndex TopIndex(int top) const { return createIndex(ShownRowOf(top), 0); }

    // Where a row of the model (a row the view shows) lives in the store; the row must be shown.
    ListboxRows::Place PlaceOf(int shown) const;
    // The model's row of a top-level row.
    int ShownRowOf(int top) const;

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

    ListboxRows m_rows;
};

} // namespace fw
