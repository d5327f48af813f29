// ListboxView: row r of the model lies at (r - top row in view) * row height; the vertical scroll bar
// counts rows (the top row in view is its value), as a tree view scrolling by item does.
#include "framework/ListboxView.h"

#include "framework/ListboxModel.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace fw {

ListboxView::ListboxView(ListboxModel& model, QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    // Scrolling by item makes the vertical scroll bar's value a row number; verticalOffset and
    // scrollContentsBy turn it into pixels with RowHeight.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    // This is a virtual call made in the constructor body, so it reaches ListboxView's own
    // setModel, and m_model is set here.
    setModel(&model);
}

void ListboxView::setModel(QAbstractItemModel* model) {
    // A model that is not a ListboxModel gives nullptr, and the base then gets no model, so the
    // view shows nothing; Depth, Enabled, LevelOf and DrawBranches use m_model unchecked, so their
    // callers check it first.
    m_model = dynamic_cast<ListboxModel*>(model);
    // The cached height was measured on the old model's first row, so it is cleared.
    m_rowHeight = 0;
    QListView::setModel(m_model);
}

void ListboxView::setRootIsDecorated(bool decorated) {
    // Only a real change repaints; every row's indentation and whether triangles are drawn depend
    // on this flag.
    if (decorated == m_rootDecorated)
        return;
    m_rootDecorated = decorated;
    viewport()->update();
}

int ListboxView::indentation() const {
    // Read from the style on each call rather than cached, so a style change needs nothing more
    // here.
    return style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
}

// --- rows ---

int ListboxView::RowHeight() const {
    // A cached height is reused; setModel, reset and a font or style change set it back to 0 so it
    // is measured again.
    if (m_rowHeight > 0)
        return m_rowHeight;
    // As a tree view with rows of one height: the first row's height, as its delegate sizes it.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QModelIndex first = m_model ? m_model->index(0, 0) : QModelIndex();
    QAbstractItemDelegate* delegate = itemDelegateForIndex(first);
    int height = delegate != nullptr ? delegate->sizeHint(option, first).height() : fontMetrics().height();
    // With no first row (an empty model or none), the measured height is returned but not cached,
    // so the first row that arrives is measured then.
    if (!first.isValid())
        return std::max(1, height); // until a row tells
    // At least 1, so the divisions by the row height in RowsInView, indexAt and paintEvent never
    // divide by zero.
    m_rowHeight = std::max(1, height);
    return m_rowHeight;
}

int ListboxView::RowsInView() const {
    // Whole rows only, by integer division: a 100-pixel viewport with 24-pixel rows fits 4. It is
    // never less than 1, even when the viewport is shorter than a row, so a page move still goes
    // at least one row.
    return std::max(1, viewport()->height() / RowHeight());
}

int ListboxView::Depth(int row) const {
    // Child rows are at depth 1 and top-level rows at 0; the model must be set.
    return m_model->PlaceOf(row).child >= 0 ? 1 : 0;
}

bool ListboxView::Enabled(int row) const {
    return m_model->flags(m_model->index(row, 0)).testFlag(Qt::ItemIsEnabled);
}

int ListboxView::EnabledFrom(int row, int step, int first, int last) const {
    // A start outside [first, last] returns -1 at once, e.g. row -1 when moving up from the first
    // row.
    for (; row >= first && row <= last; row += step) {
        if (Enabled(row))
            return row;
    }
    return -1;
}

ListboxView::Level ListboxView::LevelOf(int row) const {
    ListboxRows::Place place = m_model->PlaceOf(row);
    // For a top-level row the range is every shown row, 0 to rowCount-1.
    if (place.child < 0)
        return {-1, 0, m_model->rowCount() - 1};
    int folder = m_model->ShownRowOf(place.top);
    // Children follow their folder row directly, so a folder shown at row 3 with two shown
    // children gives {3, 4, 5}.
    return {folder, folder + 1, folder + m_model->Rows().ShownChildren(place.top)};
}

bool ListboxView::isExpanded(const QModelIndex& index) const {
    if (!m_model)
        return false;
    // Out-of-range rows are refused before PlaceOf sees them.
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return false;
    ListboxRows::Place place = m_model->PlaceOf(index.row());
    // Only a top-level row can be open; a child row answers false even when its folder is open.
    return place.child < 0 && m_model->Rows().ExpandedFlag(place.top);
}

void ListboxView::expand(const QModelIndex& index) {
    if (!m_model)
        return;
    // Only closed top-level rows go on, and only when an owner has set Toggle; the view does not
    // touch the model, the owner opens the row.
    if (!index.isValid() || isExpanded(index) || Depth(index.row()) != 0 || !Toggle)
        return;
    // Toggle takes the row's number among the top-level rows, not its shown row.
    Toggle(m_model->PlaceOf(index.row()).top, true);
}

void ListboxView::collapse(const QModelIndex& index) {
    // isExpanded already checks the model, the index and its range, and refuses child rows.
    if (!isExpanded(index) || !Toggle)
        return;
    Toggle(m_model->PlaceOf(index.row()).top, false);
}

QModelIndex ListboxView::indexBelow(const QModelIndex& index) const {
    if (!m_model)
        return {};
    // The list is flat, so the row shown below is simply the next row number, always in column 0.
    return index.isValid() ? m_model->index(index.row() + 1, 0) : QModelIndex();
}

QModelIndex ListboxView::indexAbove(const QModelIndex& index) const {
    if (!m_model)
        return {};
    return index.isValid() ? m_model->index(index.row() - 1, 0) : QModelIndex();
}

// --- geometry ---

int ListboxView::verticalOffset() const {
    // Rows to pixels: a scroll value of 5 with 20-pixel rows puts the content 100 pixels up.
    return verticalScrollBar()->value() * RowHeight();
}

QRect ListboxView::visualRect(const QModelIndex& index) const {
    if (!m_model)
        return {};
    if (!index.isValid() || index.model() != m_model || index.row() >= m_model->rowCount())
        return {};
    int width = viewport()->width();
    // Each depth step and the root decoration add one indentation: with a 20-pixel indentation and
    // decorated roots, a child row starts at 40 and a top-level row at 20; undecorated, top-level
    // rows start at 0.
    int left = (Depth(index.row()) + (m_rootDecorated ? 1 : 0)) * indentation();
    int right = width;
    // With a second column shown, the two share the width.
    if (m_model->columnCount() > 1) {
        // max keeps a deep row's first cell from ending before it starts; every column other than
        // 0 gets the right half.
        if (index.column() == 0)
            right = std::max(left, width / 2);
        else
            left = std::max(left, width / 2);
    }
    int h = RowHeight();
    // Rows above the top row in view get a negative y; nothing clips them here.
    return {left, (index.row() - verticalScrollBar()->value()) * h, std::max(0, right - left), h};
}

QModelIndex ListboxView::indexAt(const QPoint& point) const {
    if (!m_model)
        return {};
    // Points left of, right of or above the viewport hit nothing; points below the last row are
    // caught just after.
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    // Example: top row 10, y 45 and 20-pixel rows give row 12.
    int row = verticalScrollBar()->value() + point.y() / RowHeight();
    if (row >= m_model->rowCount())
        return {};
    // The indentation and the triangle belong to the row's first cell, as in a tree view.
    int column = m_model->columnCount() > 1 && point.x() >= viewport()->width() / 2 ? 1 : 0;
    return m_model->index(row, column);
}

void ListboxView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!m_model)
        return;
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    int row = index.row();
    int top = verticalScrollBar()->value();
    int fit = RowsInView();
    switch (hint) {
    case EnsureVisible:
        // EnsureVisible moves only if needed: with top 10 and 5 rows fitting, row 17 makes top 13
        // so it is the last whole row, and row 8 makes top 8.
        if (row < top)
            top = row;
        else if (row >= top + fit)
            top = row - fit + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - fit + 1;
        break;
    case PositionAtCenter:
        // Centre: row 17 with 5 rows fitting puts the top at 15, two rows above it.
        top = row - (fit - 1) / 2;
        break;
    }
    // A top past either end, such as a negative one near the start, is bounded by the scroll bar's
    // range set in updateGeometries.
    verticalScrollBar()->setValue(top);
}

void ListboxView::updateGeometries() {
    int rows = m_model ? m_model->rowCount() : 0;
    int fit = RowsInView();
    QScrollBar* bar = verticalScrollBar();
    // One row per step, and a page of whole rows per page.
    bar->setSingleStep(1);
    bar->setPageStep(fit);
    // The last row can reach the bottom and no further: 50 rows with 10 fitting give a range of 0
    // to 40, and fewer rows than fit give 0 to 0.
    bar->setRange(0, std::max(0, rows - fit));
    // No horizontal scrolling: visualRect fits the cells to the viewport width.
    horizontalScrollBar()->setRange(0, 0);
    // QListView's own version is skipped, as it works from a per-row layout that this view does
    // not keep.
    QAbstractItemView::updateGeometries();
}

QSize ListboxView::viewportSizeHint() const {
    // QListView's hint comes from its layout, which is not kept here.
    return QAbstractItemView::viewportSizeHint();
}

// dy arrives in rows: a move of 3 rows with 20-pixel rows scrolls the viewport by 60 pixels.
void ListboxView::scrollContentsBy(int dx, int dy) {
    // The scroll bar counts rows.
    viewport()->scroll(dx, dy * RowHeight());
}

void ListboxView::doItemsLayout() {
    // QListView's layout pass, which would place each row, is skipped.
    QAbstractItemView::doItemsLayout();
}

void ListboxView::reset() {
    // A reset may bring a different first row, so the height is measured again; the delayed layout
    // then redoes the scroll range.
    m_rowHeight = 0;
    QAbstractItemView::reset();
    scheduleDelayedItemsLayout();
}

void ListboxView::resizeEvent(QResizeEvent* event) {
    // Goes straight to QAbstractItemView, past QListView, as for the other layout work.
    QAbstractItemView::resizeEvent(event);
}

void ListboxView::changeEvent(QEvent* event) {
    // Font and style decide the delegate's row height, so the cached height is dropped and the
    // layout is redone.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_rowHeight = 0;
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}

// --- selection ---

void ListboxView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!m_model)
        return;
    // Both corners use the rect's left x, so a rect whose left edge lies outside the viewport
    // selects nothing.
    QModelIndex from = indexAt(rect.normalized().topLeft());
    QModelIndex to = indexAt(rect.normalized().bottomLeft());
    // An empty selection still goes out with the command, so a Clear in it takes effect.
    if (!from.isValid() && !to.isValid()) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    // When the top edge hits no row, the top row in view is used; when the bottom edge hits none,
    // the last row is used.
    int first = from.isValid() ? from.row() : verticalScrollBar()->value();
    int last = to.isValid() ? to.row() : m_model->rowCount() - 1;
    // Runs of enabled rows: a blank row is never selected.
    QItemSelection selection;
    int lastColumn = m_model->columnCount() - 1;
    // Example: rows 2 to 6 with row 4 disabled make two ranges, rows 2–3 and 5–6, each across
    // every column.
    for (int row = first; row <= last; ++row) {
        if (!Enabled(row))
            continue;
        int end = row;
        while (end < last && Enabled(end + 1))
            ++end;
        selection.select(m_model->index(row, 0), m_model->index(end, lastColumn));
        // The loop resumes after the run, and its ++row then passes the disabled row that ended
        // it.
        row = end;
    }
    selectionModel()->select(selection, command);
}

QRegion ListboxView::visualRegionForSelection(const QItemSelection& selection) const {
    if (!m_model)
        return {};
    QRegion region;
    int top = verticalScrollBar()->value();
    // One past the last whole row, so a partly shown row at the bottom is included.
    int bottom = top + RowsInView();
    int h = RowHeight();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != m_model)
            continue;
        int first = std::max(range.top(), top);
        // Example: top 10 with 5 rows fitting and rows 8 to 20 selected give rows 10 to 15, a
        // full-width rect from y 0 that is six rows high.
        int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * h, viewport()->width(), (last - first + 1) * h);
    }
    return region;
}

// --- the keyboard ---

QModelIndex ListboxView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    if (!m_model)
        return {};
    int rows = m_model->rowCount();
    if (rows == 0)
        return {};
    QModelIndex current = currentIndex();
    // With no current row, every action goes to the first enabled row.
    if (!current.isValid()) {
        int first = EnabledFrom(0, 1, 0, rows - 1);
        return first >= 0 ? m_model->index(first, 0) : QModelIndex();
    }
    int row = current.row();
    // A found row keeps the current column; when none is found, the cursor stays where it is.
    auto at = [&](int found) { return found >= 0 ? m_model->index(found, current.column()) : current; };
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return at(EnabledFrom(row - 1, -1, 0, rows - 1));
    case MoveDown:
    case MoveNext:
        return at(EnabledFrom(row + 1, 1, 0, rows - 1));
    case MoveHome:
        return at(EnabledFrom(0, 1, 0, rows - 1));
    case MoveEnd:
        return at(EnabledFrom(rows - 1, -1, 0, rows - 1));
    case MovePageUp: {
        // Example: row 20 with 8 rows fitting looks forward from row 12 to row 19 for an enabled
        // row, then back from row 12 to row 0.
        int to = std::max(0, row - RowsInView());
        int found = EnabledFrom(to, 1, 0, row - 1);
        return at(found >= 0 ? found : EnabledFrom(to, -1, 0, rows - 1));
    }
    case MovePageDown: {
        // Mirror of page up: from row + fit back towards the row, then onwards to the end.
        int to = std::min(rows - 1, row + RowsInView());
        int found = EnabledFrom(to, -1, row + 1, rows - 1);
        return at(found >= 0 ? found : EnabledFrom(to, 1, 0, rows - 1));
    }
    case MoveLeft: {
        // Left closes an open folder row; on a child row it may go to the folder row, as the style says.
        ListboxRows::Place place = m_model->PlaceOf(row);
        if (place.child < 0 && m_model->Rows().ExpandedFlag(place.top)) {
            if (Toggle)
                Toggle(place.top, false);
            // Toggle may change the rows and the current index, so the index is read again rather
            // than reusing current.
            return currentIndex();
        }
        if (place.child >= 0 &&
            style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, this))
            return m_model->index(m_model->ShownRowOf(place.top), current.column());
        return current;
    }
    case MoveRight: {
        // Right opens a closed folder row; on an open one it may go to its first child row.
        ListboxRows::Place place = m_model->PlaceOf(row);
        // Child rows, and top-level rows that are not folders, do not react to Right.
        if (place.child >= 0 || !m_model->Rows().TopIsFolder(place.top))
            return current;
        if (!m_model->Rows().ExpandedFlag(place.top)) {
            if (Toggle)
                Toggle(place.top, true);
            return currentIndex();
        }
        if (style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, this) &&
            m_model->Rows().ShownChildren(place.top) > 0)
            return m_model->index(row + 1, current.column());
        return current;
    }
    }
    return current;
}

// --- the mouse ---

QRect ListboxView::BranchRect(int row, int level) const {
    int indent = indentation();
    int shift = m_rootDecorated ? 0 : 1;
    int h = RowHeight();
    // Decorated roots put level 0 in the first indentation step; undecorated ones move level 1 to
    // x 0. With 20-pixel steps and decorated roots, level 1 spans x 20 to 40.
    return {(level - shift) * indent, (row - verticalScrollBar()->value()) * h, indent, h};
}

int ListboxView::TriangleAt(const QPoint& point) const {
    if (!m_model)
        return -1;
    QModelIndex index = indexAt(point);
    // Without root decoration no triangles are drawn, so none can be hit.
    if (!index.isValid() || !m_rootDecorated)
        return -1;
    ListboxRows::Place place = m_model->PlaceOf(index.row());
    if (place.child >= 0 || !m_model->Rows().TopIsFolder(place.top))
        return -1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The style places the triangle inside the level-0 branch cell, the same rect that
    // DrawBranches gives a top-level row.
    option.rect = BranchRect(index.row(), 0);
    QRect triangle = style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &option, this);
    // The result is the top-level row number, as Toggle takes it, not the shown row.
    return triangle.contains(point) ? place.top : -1;
}

// As a tree view: a press on a triangle (or its release, as the style says) opens or closes the row
// and selects nothing; a double-click there does nothing more.
void ListboxView::mousePressEvent(QMouseEvent* event) {
    int top = TriangleAt(event->position().toPoint());
    if (top < 0) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    // On a triangle the base handler is skipped, so nothing is selected and the current row stays;
    // the press toggles only when the style opens on press and the view is idle or animating.
    if (style()->styleHint(QStyle::SH_ListViewExpand_SelectMouseType, nullptr, this) ==
            QEvent::MouseButtonPress &&
        Toggle && (state() == NoState || state() == AnimatingState))
        Toggle(top, !m_model->Rows().ExpandedFlag(top));
}

void ListboxView::mouseReleaseEvent(QMouseEvent* event) {
    int top = TriangleAt(event->position().toPoint());
    if (top < 0) {
        QAbstractItemView::mouseReleaseEvent(event);
        return;
    }
    // The base release handler is skipped here, so a drag state left set is ended by hand.
    if (state() == DragSelectingState || state() == DraggingState)
        setState(NoState);
    // The style names one of press or release, so a single click toggles once.
    if (style()->styleHint(QStyle::SH_ListViewExpand_SelectMouseType, nullptr, this) ==
            QEvent::MouseButtonRelease &&
        Toggle)
        Toggle(top, !m_model->Rows().ExpandedFlag(top));
}

void ListboxView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Swallowed so that the base's double-click handling does not follow the click that toggled
    // the row.
    if (TriangleAt(event->position().toPoint()) >= 0)
        return;
    QAbstractItemView::mouseDoubleClickEvent(event);
}

void ListboxView::mouseMoveEvent(QMouseEvent* event) {
    // Goes straight to QAbstractItemView, past QListView, like the press and release handlers.
    QAbstractItemView::mouseMoveEvent(event);
}

// --- the model's changes ---

void ListboxView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // The scroll range must cover the new rows, and a first row arriving in an empty model lets
    // RowHeight cache its height.
    scheduleDelayedItemsLayout();
}

void ListboxView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // A current row that goes moves as it would in a tree: to a row beside it at its level (top-level
    // rows, or its folder's child rows), else to its folder row; the child row of a top-level row that
    // goes goes with it.
    QModelIndex current = currentIndex();
    // Only for single selection, and only when the current row is among those going; the rows are
    // still in the model, so PlaceOf and ShownRowOf still describe them.
    if (m_model && current.isValid() && current.row() >= start && current.row() <= end &&
        selectionMode() == SingleSelection) {
        ListboxRows::Place gone = m_model->PlaceOf(start);
        ListboxRows::Place place = m_model->PlaceOf(current.row());
        const ListboxRows& rows = m_model->Rows();
        // A removal that starts at a top-level row takes that row's child rows with it, so a
        // current child row is cleared rather than moved.
        if (gone.child < 0 && place.child >= 0) {
            selectionModel()->clearCurrentIndex();
        } else {
            // The level as positions 0..count-1, the rows going as [first, last] of them.
            bool children = gone.child >= 0;
            int folder = children ? m_model->ShownRowOf(gone.top) : -1;
            // Child positions count from the row after the folder, while top-level positions are
            // top-level numbers. Example: a folder at row 3 with children at rows 4 to 7, losing
            // rows 5 and 6, gives count 4, first 1 and last 2.
            int count = children ? rows.ShownChildren(gone.top) : rows.ShownTops();
            int first = children ? start - folder - 1 : gone.top;
            int last = children ? end - folder - 1 : m_model->PlaceOf(end).top;
            auto rowAt = [&](int position) {
                return children ? folder + 1 + position : m_model->ShownRowOf(position);
            };
            // The whole level goes: a child row falls back to its folder row if that is enabled,
            // and for top-level rows nothing is set here.
            if (count <= last - first + 1) {
                if (children && Enabled(folder))
                    setCurrentIndex(m_model->index(folder, current.column()));
            } else {
                QModelIndex next;
                bool found = false;
                // The nearest enabled row after the removed ones comes first, then the nearest
                // before them; in the example, row 7 and then row 4.
                for (int position = last + 1; position < count && !found; ++position) {
                    next = m_model->index(rowAt(position), current.column());
                    found = Enabled(next.row());
                }
                for (int position = first - 1; position >= 0 && !found; --position) {
                    next = m_model->index(rowAt(position), current.column());
                    found = Enabled(next.row());
                }
                setCurrentIndex(next);
            }
        }
    }
    // The base gets the notice only after the current row has been moved off the rows that go.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    scheduleDelayedItemsLayout();
}

void ListboxView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles) {
    // Goes straight to QAbstractItemView, past QListView.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ListboxView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    // Announced only while accessibility is active and the view has focus.
    if (m_model && QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // Accessible children are numbered row by row across the columns: row 3, column 1 of a
        // two-column list is child 7.
        event.setChild(current.row() * m_model->columnCount() + current.column());
        QAccessible::updateAccessibility(&event);
    }
}

void ListboxView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (m_model && QAccessible::isActive()) {
        // Only the first newly selected cell is announced, and an empty selection announces
        // nothing.
        QModelIndex first = selected.indexes().value(0);
        if (first.isValid()) {
            QAccessibleEvent event(this, QAccessible::SelectionAdd);
            event.setChild(first.row() * m_model->columnCount() + first.column());
            QAccessible::updateAccessibility(&event);
        }
    }
}

// --- drawing ---

void ListboxView::DrawBranches(QPainter& painter, const QStyleOptionViewItem& option, int row) const {
    ListboxRows::Place place = m_model->PlaceOf(row);
    const ListboxRows& rows = m_model->Rows();
    int depth = place.child >= 0 ? 1 : 0;
    bool topHasNext = place.top + 1 < rows.ShownTops();
    QStyleOption branch = option;
    // Undecorated roots draw no level-0 cell, so top-level rows then draw no branches.
    for (int level = m_rootDecorated ? 0 : 1; level <= depth; ++level) {
        branch.rect = BranchRect(row, level);
        // The branch flags carried in from the row's option are cleared, since each level sets its
        // own.
        QStyle::State state = option.state & ~(QStyle::State_Item | QStyle::State_Sibling |
                                               QStyle::State_Children | QStyle::State_Open);
        if (level == depth) {
            state |= QStyle::State_Item;
            // A sibling follows when a later top-level row exists (depth 0), or a later child of
            // the same folder (depth 1).
            bool hasNext = depth == 0 ? topHasNext : place.child + 1 < rows.ShownChildren(place.top);
            if (hasNext)
                state |= QStyle::State_Sibling;
            if (depth == 0 && rows.TopIsFolder(place.top)) {
                state |= QStyle::State_Children;
                if (rows.ExpandedFlag(place.top))
                    state |= QStyle::State_Open;
            }
        } else if (topHasNext) {
            state |= QStyle::State_Sibling; // the line of the folder row's level passes by
        }
        branch.state = state;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
    }
}

void ListboxView::paintEvent(QPaintEvent* event) {
    if (!m_model)
        return;
    QPainter painter(viewport());
    int rows = m_model->rowCount();
    int h = RowHeight();
    int top = verticalScrollBar()->value();
    QRect area = event->rect();
    // The dirty area picks the rows: top 10, 20-pixel rows and an area from y 35 to 94 give rows
    // 11 to 14.
    int first = top + std::max(0, area.top()) / h;
    // Clamped to the last row, so the empty space below the rows is not painted.
    int last = std::min(rows - 1, top + area.bottom() / h);
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    base.showDecorationSelected =
        style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
    const QModelIndex current = currentIndex();
    const QModelIndex hover =
        viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    const bool focused = hasFocus() || viewport()->hasFocus();
    const bool active = isActiveWindow();
    const QItemSelectionModel* selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        QModelIndex index = m_model->index(row, 0);
        QStyleOptionViewItem option = base;
        Qt::ItemFlags flags = m_model->flags(index);
        // The state is rebuilt for each row, so no row inherits another row's flags.
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver |
                          QStyle::State_Enabled | QStyle::State_Active);
        if (flags.testFlag(Qt::ItemIsEnabled) && isEnabled())
            option.state |= QStyle::State_Enabled;
        if (active)
            option.state |= QStyle::State_Active;
        if (selection->isRowSelected(row, {}))
            option.state |= QStyle::State_Selected;
        if (hover.isValid() && hover.row() == row)
            option.state |= QStyle::State_MouseOver;
        // Disabled rows draw in the Disabled group; the others draw in Normal or Inactive,
        // following whether the window is active.
        QPalette::ColorGroup group = !option.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
                                     : active                                      ? QPalette::Normal
                                                                                   : QPalette::Inactive;
        option.palette.setCurrentColorGroup(group);

        // The whole row's panel (the selection behind the triangle too, where the style says so),
        // the branches, then each cell.
        QStyleOptionViewItem panel = option;
        // The panel covers only the indentation, from x 0 to where the first cell starts; a
        // top-level row with undecorated roots has none, so neither its panel nor its branches are
        // drawn.
        panel.rect = QRect(0, (row - top) * h, visualRect(index).left(), h);
        if (panel.rect.width() > 0) {
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &panel, &painter, this);
            DrawBranches(painter, panel, row);
        }
        for (int column = 0; column < m_model->columnCount(); ++column) {
            QModelIndex cell = m_model->index(row, column);
            QStyleOptionViewItem item = option;
            item.rect = visualRect(cell);
            // Only the current cell shows focus, and only while the view or its viewport has it.
            if (focused && cell == current)
                item.state |= QStyle::State_HasFocus;
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(cell))
                delegate->paint(&painter, item, cell);
        }
    }
}

} // namespace fw
