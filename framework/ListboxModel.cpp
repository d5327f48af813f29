// ListboxModel: internal ids tell the two levels apart: 0 for a top-level row, and for a child row
// its folder row's child list + 1. The list, unlike the folder row's place, stays the same while
// top-level rows come and go above it, so the view's persistent indexes of child rows (the
// selection, the current row) stay right without being told.
#include "framework/ListboxModel.h"

namespace fw {
namespace {

// True when the cell's text as shown is empty: no bytes, or only the byte order mark, which the
// UTF-8 decoding drops from the start of a text.
bool ShowsEmpty(std::string_view bytes) {
    return bytes.empty() || bytes == "\xEF\xBB\xBF";
}

} // namespace

ListboxModel::ListboxModel(QObject* parent) : QAbstractItemModel(parent) {
    m_rows.SetObserver(this);
}

void ListboxModel::BeginInsert(int top, int first, int last) {
    beginInsertRows(ParentIndex(top), first, last);
}

void ListboxModel::BeginRemove(int top, int first, int last) {
    beginRemoveRows(ParentIndex(top), first, last);
}

void ListboxModel::CellChanged(int top, int child, int column) {
    QModelIndex changed =
        child < 0 ? createIndex(top, column, quintptr(0)) : createIndex(child, column, ChildId(top));
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListboxModel::TopsWaiting() {
    // Rows appended one after another reach the view together, at the next turn of the event loop,
    // when the fill that appended them is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rows.Publish();
            m_rows.Trim();
        },
        Qt::QueuedConnection);
}

QModelIndex ListboxModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= m_rows.Columns() || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_rows.ShownTops() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= m_rows.ShownTops())
        return {}; // child rows have no children
    if (row >= m_rows.ShownChildren(parent.row()))
        return {};
    return createIndex(row, column, ChildId(parent.row()));
}

QModelIndex ListboxModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return TopIndex(TopOfChild(child));
}

int ListboxModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return m_rows.ShownTops();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return m_rows.ShownChildren(parent.row());
}

int ListboxModel::columnCount(const QModelIndex&) const {
    return m_rows.Columns();
}

bool ListboxModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return m_rows.ShownTops() > 0;
    if (parent.internalId() != 0 || parent.column() != 0)
        return false;
    // A folder row shows its disclosure triangle before its child rows exist.
    return m_rows.TopIsFolder(parent.row()) || m_rows.ShownChildren(parent.row()) > 0;
}

QVariant ListboxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    ListboxRows::Place place = PlaceOf(index);
    if (place.top < 0)
        return {};
    // Names that are not UTF-8 are shown with replacement characters; the cell keeps the bytes.
    std::string_view text = m_rows.CellAt(place, index.column());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::ItemFlags ListboxModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() != 0)
        result |= Qt::ItemNeverHasChildren;
    // A row without a name (the one that ends the list or an opened folder) names nothing to run:
    // keyboard navigation passes over it. The view asks this of every row it lays out, so the bytes
    // are looked at rather than the text made.
    ListboxRows::Place place = PlaceOf(index);
    if (place.top < 0 || ShowsEmpty(m_rows.CellAt(place, 0)))
        result &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return result;
}

int ListboxModel::RowOfIndex(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    if (index.internalId() == 0)
        return m_rows.RowOf(index.row());
    int top = TopOfChild(index);
    if (top < 0 || index.row() >= m_rows.FlatChildren(top))
        return -1;
    return m_rows.RowOf(top) + 1 + index.row();
}

QModelIndex ListboxModel::IndexOfRow(int row) const {
    if (!m_rows.Valid(row))
        return {};
    ListboxRows::Place place = m_rows.Locate(row);
    if (place.top >= m_rows.ShownTops())
        return {};
    if (place.child < 0)
        return TopIndex(place.top);
    return index(place.child, 0, TopIndex(place.top));
}

} // namespace fw
