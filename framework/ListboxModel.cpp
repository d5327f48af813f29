// ListboxModel: flat rows on top of a two-level store, with a Fenwick tree mapping between the two so
// that every operation costs O(log rows) plus the rows it touches.
#include "framework/ListboxModel.h"

namespace fw {
namespace {

const std::string kEmpty;

QString Shown(const std::string& text) {
    // Names that are not UTF-8 are shown with replacement characters; the cell keeps the bytes.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ListboxModel::ListboxModel(QObject* parent) : QAbstractItemModel(parent) {}

int ListboxModel::FlatChildren(int top) const {
    int n = static_cast<int>(m_top[static_cast<std::size_t>(top)].children.size());
    return top == m_batchTop ? n - m_batchRemoved : n;
}

int ListboxModel::ShownChildren(int top) const {
    int n = static_cast<int>(m_top[static_cast<std::size_t>(top)].children.size());
    return top == m_batchTop ? n - m_batchInserted : n;
}

ListboxModel::Place ListboxModel::Locate(int row) const {
    std::int64_t within = 0;
    int top = m_weights.Find(row, within);
    return {top, static_cast<int>(within) - 1};
}

ListboxModel::Row& ListboxModel::RowAt(Place place) {
    Top& top = m_top[static_cast<std::size_t>(place.top)];
    return place.child < 0 ? top.row : top.children[static_cast<std::size_t>(place.child)];
}

const ListboxModel::Row& ListboxModel::RowAt(Place place) const {
    const Top& top = m_top[static_cast<std::size_t>(place.top)];
    return place.child < 0 ? top.row : top.children[static_cast<std::size_t>(place.child)];
}

const std::string& ListboxModel::Cell(int row, int column) const {
    if (!Valid(row) || column < 0 || column > 1)
        return kEmpty;
    return RowAt(Locate(row)).cells[column];
}

void ListboxModel::SetCell(int row, int column, std::string text) {
    if (!Valid(row) || column < 0 || column > 1)
        return;
    Place place = Locate(row);
    RowAt(place).cells[column] = std::move(text);
    if (column >= m_columns)
        return;
    if (place.top >= ShownTops() || place.child >= ShownChildren(place.top))
        return; // not in the view yet; it arrives with its batch
    QModelIndex changed =
        place.child < 0 ? TopIndex(place.top) : createIndex(place.child, column, quintptr(place.top) + 1);
    if (column != 0)
        changed = changed.siblingAtColumn(column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

bool ListboxModel::IsFolder(int row) const {
    if (!Valid(row))
        return false;
    Place place = Locate(row);
    return place.child < 0 && m_top[static_cast<std::size_t>(place.top)].folder;
}

bool ListboxModel::IsExpanded(int row) const {
    if (!IsFolder(row))
        return false;
    return m_top[static_cast<std::size_t>(Locate(row).top)].expanded;
}

int ListboxModel::AppendTop(std::string text, bool folder) {
    EndBatch();
    Top row;
    row.row.cells[0] = std::move(text);
    row.folder = folder;
    m_top.push_back(std::move(row));
    m_weights.PushBack(1);
    if (m_unpublishedTops++ == 0)
        QMetaObject::invokeMethod(
            this, [this] { Publish(); }, Qt::QueuedConnection);
    return RowCount() - 1;
}

void ListboxModel::Publish() {
    if (m_unpublishedTops == 0)
        return;
    beginInsertRows({}, ShownTops(), TopCount() - 1);
    m_unpublishedTops = 0;
    endInsertRows();
}

int ListboxModel::AppendChild(int top, std::string text) {
    Publish();
    if (top != m_batchTop || m_batchRemoved > 0)
        EndBatch();
    auto& children = m_top[static_cast<std::size_t>(top)].children;
    Row row;
    row.cells[0] = std::move(text);
    if (top == m_batchTop) {
        children.push_back(std::move(row));
        ++m_batchInserted;
    } else {
        int at = static_cast<int>(children.size());
        beginInsertRows(TopIndex(top), at, at);
        children.push_back(std::move(row));
        endInsertRows();
    }
    m_weights.Add(top, 1);
    return RowOf(top) + FlatChildren(top);
}

void ListboxModel::RemoveRow(int row) {
    if (!Valid(row))
        return;
    Place place = Locate(row);
    if (place.child >= 0 && place.top == m_batchTop && m_batchInserted == 0 &&
        place.child == FlatChildren(place.top) - 1) {
        ++m_batchRemoved; // the bottom child of the batch's row: leave the view until the batch ends
        m_weights.Add(place.top, -1);
        return;
    }
    EndBatch();
    Publish();
    if (place.child >= 0) {
        auto& children = m_top[static_cast<std::size_t>(place.top)].children;
        beginRemoveRows(TopIndex(place.top), place.child, place.child);
        children.erase(children.begin() + place.child);
        m_weights.Add(place.top, -1);
        endRemoveRows();
        return;
    }
    beginRemoveRows({}, place.top, place.top);
    m_top.erase(m_top.begin() + place.top);
    RebuildWeights();
    endRemoveRows();
}

void ListboxModel::RemoveAll() {
    EndBatch();
    beginResetModel();
    m_unpublishedTops = 0;
    m_top.clear();
    m_weights.Clear();
    endResetModel();
}

void ListboxModel::SetColumns(int columns) {
    if (columns < 1 || columns == m_columns)
        return;
    EndBatch();
    Publish();
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void ListboxModel::RebuildWeights() {
    m_weights.Clear();
    for (int top = 0; top < TopCount(); ++top)
        m_weights.PushBack(1 + FlatChildren(top));
}

void ListboxModel::BeginBatch(int top) {
    EndBatch();
    Publish();
    m_batchTop = top;
}

void ListboxModel::EndBatch() {
    if (m_batchTop < 0)
        return;
    int top = m_batchTop;
    auto& children = m_top[static_cast<std::size_t>(top)].children;
    int size = static_cast<int>(children.size());
    if (m_batchInserted > 0) {
        beginInsertRows(TopIndex(top), size - m_batchInserted, size - 1);
        m_batchInserted = 0;
        endInsertRows();
    }
    if (m_batchRemoved > 0) {
        beginRemoveRows(TopIndex(top), size - m_batchRemoved, size - 1);
        children.resize(static_cast<std::size_t>(size - m_batchRemoved));
        m_batchRemoved = 0;
        endRemoveRows();
    }
    m_batchTop = -1;
}

QModelIndex ListboxModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= m_columns || row < 0)
        return {};
    if (!parent.isValid())
        return row < ShownTops() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= ShownTops())
        return {}; // child rows have no children
    if (row >= ShownChildren(parent.row()))
        return {};
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex ListboxModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return TopIndex(static_cast<int>(child.internalId() - 1));
}

int ListboxModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return ShownTops();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return ShownChildren(parent.row());
}

int ListboxModel::columnCount(const QModelIndex&) const {
    return m_columns;
}

bool ListboxModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return ShownTops() > 0;
    if (parent.internalId() != 0 || parent.column() != 0)
        return false;
    // A folder row shows its disclosure triangle before its child rows exist.
    return m_top[static_cast<std::size_t>(parent.row())].folder || ShownChildren(parent.row()) > 0;
}

QVariant ListboxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const Top& top =
        m_top[static_cast<std::size_t>(index.internalId() == 0 ? index.row() : index.internalId() - 1)];
    const Row& row = index.internalId() == 0 ? top.row : top.children[static_cast<std::size_t>(index.row())];
    return Shown(row.cells[index.column()]);
}

Qt::ItemFlags ListboxModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.internalId() != 0)
        result |= Qt::ItemNeverHasChildren;
    // A row without a name (the one that ends the list or an opened folder) names nothing to run:
    // keyboard navigation passes over it.
    if (data(index.siblingAtColumn(0), Qt::DisplayRole).toString().isEmpty())
        result &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return result;
}

int ListboxModel::RowOfIndex(const QModelIndex& index) const {
    if (!index.isValid())
        return -1;
    if (index.internalId() == 0)
        return RowOf(index.row());
    int top = static_cast<int>(index.internalId() - 1);
    if (index.row() >= FlatChildren(top))
        return -1;
    return RowOf(top) + 1 + index.row();
}

QModelIndex ListboxModel::IndexOfRow(int row) const {
    if (!Valid(row))
        return {};
    Place place = Locate(row);
    if (place.top >= ShownTops())
        return {};
    if (place.child < 0)
        return TopIndex(place.top);
    return index(place.child, 0, TopIndex(place.top));
}

} // namespace fw
