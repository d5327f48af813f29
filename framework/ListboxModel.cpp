// ListboxModel: the model's rows are the rows the view has been told of. They are the store's flat
// rows but for the two kinds of row the store holds back from the view (see ListboxRows): top-level
// rows appended at the end and not yet published, and the child rows of an open batch, appended to
// or removed from the end of one folder row's child rows.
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

int ListboxModel::ShownRowOf(int top) const {
    int row = m_rows.RowOf(top);
    // Below a batch's folder row, the flat rows differ from the shown ones by what the batch holds back.
    int batch = m_rows.BatchTop();
    if (batch >= 0 && batch < top)
        row += m_rows.ShownChildren(batch) - m_rows.FlatChildren(batch);
    return row;
}

ListboxRows::Place ListboxModel::PlaceOf(int shown) const {
    int batch = m_rows.BatchTop();
    if (batch >= 0) {
        int folder = m_rows.RowOf(batch);
        if (shown > folder && shown <= folder + m_rows.ShownChildren(batch))
            return {batch, shown - folder - 1};
        if (shown > folder)
            shown += m_rows.FlatChildren(batch) - m_rows.ShownChildren(batch);
    }
    return m_rows.Locate(shown);
}

void ListboxModel::BeginInsert(int top, int first, int last) {
    // Top-level rows arrive without child rows.
    int at = top < 0 ? ShownRowOf(first) : ShownRowOf(top) + 1 + first;
    beginInsertRows({}, at, at + last - first);
}

void ListboxModel::BeginRemove(int top, int first, int last) {
    if (top >= 0) {
        int folder = ShownRowOf(top);
        beginRemoveRows({}, folder + 1 + first, folder + 1 + last);
        return;
    }
    // A top-level row goes with the child rows it shows.
    beginRemoveRows({}, ShownRowOf(first), ShownRowOf(last) + m_rows.ShownChildren(last));
}

void ListboxModel::CellChanged(int top, int child, int column) {
    int row = ShownRowOf(top) + (child < 0 ? 0 : 1 + child);
    QModelIndex changed = createIndex(row, column);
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
    if (parent.isValid() || column < 0 || column >= m_rows.Columns() || row < 0 || row >= m_rows.ShownRows())
        return {};
    return createIndex(row, column);
}

QModelIndex ListboxModel::parent(const QModelIndex&) const {
    return {};
}

int ListboxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.ShownRows();
}

int ListboxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.Columns();
}

bool ListboxModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && m_rows.ShownRows() > 0;
}

QVariant ListboxModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && index.column() == 0 && role == Qt::AccessibleDescriptionRole && RowDescription) {
        int row = RowOfIndex(index);
        std::string text = row < 0 ? std::string() : RowDescription(row);
        if (text.empty())
            return {};
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    if (index.isValid() && index.column() == 0 && role == Qt::AccessibleTextRole && !BlankRowName.empty() &&
        ShowsEmpty(m_rows.CellAt(PlaceOf(index.row()), 0)))
        return QString::fromStdString(BlankRowName);
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    // Names that are not UTF-8 are shown with replacement characters; the cell keeps the bytes.
    std::string_view text = m_rows.CellAt(PlaceOf(index.row()), index.column());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant ListboxModel::headerData(int, Qt::Orientation, int) const {
    return {};
}

Qt::ItemFlags ListboxModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A row without a name (the one that ends the list or an opened folder) names nothing to run:
    // keyboard navigation passes over it. The bytes are looked at rather than the text made.
    if (ShowsEmpty(m_rows.CellAt(PlaceOf(index.row()), 0)))
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int ListboxModel::RowOfIndex(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.row() >= m_rows.ShownRows())
        return -1;
    ListboxRows::Place place = PlaceOf(index.row());
    if (place.child < 0)
        return m_rows.RowOf(place.top);
    // A child row removed in the open batch is still shown, but no longer in the list.
    if (place.child >= m_rows.FlatChildren(place.top))
        return -1;
    return m_rows.RowOf(place.top) + 1 + place.child;
}

QModelIndex ListboxModel::IndexOfRow(int row) const {
    if (!m_rows.Valid(row))
        return {};
    ListboxRows::Place place = m_rows.Locate(row);
    if (place.top >= m_rows.ShownTops() || place.child >= m_rows.ShownChildren(place.top))
        return {};
    return createIndex(ShownRowOf(place.top) + (place.child < 0 ? 0 : 1 + place.child), 0);
}

} // namespace fw
