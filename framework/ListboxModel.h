// The rows of a Listbox: a flat list as the program sees it (rows numbered 0.. in display order), kept
// as top-level rows each with its child rows, and presented to a QTreeView as a two-level tree.
#pragma once

#include "framework/Fenwick.h"

#include <QAbstractItemModel>
#include <string>
#include <vector>

namespace fw {

class ListboxModel : public QAbstractItemModel {
public:
    explicit ListboxModel(QObject* parent = nullptr);

    // Where a flat row lives: a top-level row (child == -1) or child `child` of top-level row `top`.
    struct Place {
        int top = -1;
        int child = -1;
    };

    // --- the flat list ---
    int RowCount() const { return static_cast<int>(m_weights.Prefix(m_weights.Size())); }
    bool Valid(int row) const { return row >= 0 && row < RowCount(); }
    Place Locate(int row) const; // row must be Valid
    int RowOf(int top) const { return static_cast<int>(m_weights.Prefix(top)); }
    int TopCount() const { return static_cast<int>(m_top.size()); }

    const std::string& Cell(int row, int column) const;
    void SetCell(int row, int column, std::string text);
    bool IsFolder(int row) const;
    bool IsExpanded(int row) const;
    void SetExpandedFlag(int top, bool expanded) { m_top[static_cast<std::size_t>(top)].expanded = expanded; }
    bool ExpandedFlag(int top) const { return m_top[static_cast<std::size_t>(top)].expanded; }

    // Appends a top-level row; returns its flat row.
    int AppendTop(std::string text, bool folder);
    // Appends a child row under a top-level row; returns its flat row.
    int AppendChild(int top, std::string text);
    void RemoveRow(int row);
    void RemoveAll();

    int Columns() const { return m_columns; }
    void SetColumns(int columns);

    // Top-level rows appended one after another reach the view together, at the next turn of the event
    // loop or before any other change, whichever comes first. Publish sends them now.
    void Publish();

    // While a batch is open for one top-level row, child rows appended to it and child rows removed
    // from its end change the flat list at once but reach the view in one step each, when the batch
    // ends. Any other change ends the batch first.
    void BeginBatch(int top);
    void EndBatch();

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
    struct Row {
        std::string cells[2];
    };
    struct Top {
        Row row;
        bool folder = false;
        bool expanded = false;
        std::vector<Row> children;
    };

    // Children of `top` in the flat list, and as the view knows them.
    int FlatChildren(int top) const;
    int ShownChildren(int top) const;
    Row& RowAt(Place place);
    const Row& RowAt(Place place) const;
    void RebuildWeights();

    std::vector<Top> m_top;
    Fenwick m_weights; // per top-level row: 1 + its children in the flat list
    int m_columns = 2;

    int ShownTops() const { return TopCount() - m_unpublishedTops; }

    int m_unpublishedTops = 0; // appended at the end of the top level, not yet shown
    int m_batchTop = -1;
    int m_batchInserted = 0; // appended to the flat list, not yet shown
    int m_batchRemoved = 0;  // gone from the flat list, still shown
};

} // namespace fw
