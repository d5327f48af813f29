// The view of a Listbox: a flat list of the rows shown (ListboxModel), drawn as a two-level tree.
// Rows are all one height, so where a row lies is worked out from its number: the view keeps nothing
// per row, however many it shows. It draws the disclosure triangles and the indentation itself, and
// opens and closes folder rows by the triangle and the keyboard through `Toggle`.
//
// It is a QListView for what Qt gives list views beyond QAbstractItemView (screen readers see a list
// whose items are the rows, named by their text); everything QListView would lay out, keeping a
// position per row, is done here instead.
#pragma once

#include <QListView>
#include <functional>

namespace fw {

class ListboxModel;

class ListboxView : public QListView {
public:
    ListboxView(ListboxModel& model, QWidget* parent);

    // A folder row's triangle was clicked, or Right or Left asked to open or close it: `top` is the
    // top-level row. The view changes nothing itself; the list opens or closes the row.
    std::function<void(int top, bool expanded)> Toggle;

    // Top-level rows draw a triangle (folder rows) and are indented by one step, as their child rows
    // are by two; without, the top-level rows start at the left edge.
    void setRootIsDecorated(bool decorated);
    bool rootIsDecorated() const { return m_rootDecorated; }
    int indentation() const;

    // For a folder row's index: whether it is open; opening and closing it as its triangle does.
    bool isExpanded(const QModelIndex& index) const;
    void expand(const QModelIndex& index);
    void collapse(const QModelIndex& index);
    // The row shown below (above) the index's row; invalid at the end.
    QModelIndex indexBelow(const QModelIndex& index) const;
    QModelIndex indexAbove(const QModelIndex& index) const;

    // --- QAbstractItemView ---
    // Only a ListboxModel is shown; another model (or none) leaves the view empty.
    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    QSize viewportSizeHint() const override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int RowHeight() const;
    int RowsInView() const; // rows that fit whole
    int Depth(int row) const;
    bool Enabled(int row) const;
    // The folder row whose triangle lies under the point, -1 for none.
    int TriangleAt(const QPoint& point) const;
    QRect BranchRect(int row, int level) const;
    void DrawBranches(QPainter& painter, const QStyleOptionViewItem& option, int row) const;
    // The first enabled row from `row` on, going by `step` (1 or -1) among the rows [first, last];
    // -1 for none.
    int EnabledFrom(int row, int step, int first, int last) const;
    // The rows beside `row` at its level (the top-level rows, or its folder's child rows): a child
    // row's folder row, and the first and last row of the level.
    struct Level {
        int folder = -1;
        int first = 0;
        int last = -1;
    };
    Level LevelOf(int row) const;

    ListboxModel* m_model = nullptr; // nullptr once the list has taken its model back
    bool m_rootDecorated = true;
    mutable int m_rowHeight = 0; // 0: not known yet
};

} // namespace fw
