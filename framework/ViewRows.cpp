#include "framework/ViewRows.h"

#include "framework/LargeBlocks.h"

#include <QTreeView>
#include <QtWidgets/private/qtreeview_p.h>
#include <cstring>

namespace fw {
namespace {

// The view's record list, or null when the Qt running is not the one whose private layout this
// file was compiled against.
QList<QTreeViewItem>* RowRecords(QTreeView& view) {
    static const bool sameQt = std::strcmp(qVersion(), QT_VERSION_STR) == 0;
    if (!sameQt)
        return nullptr;
    return &static_cast<QTreeViewPrivate*>(QObjectPrivate::get(&view))->viewItems;
}

} // namespace

void GrowViewRowsForLayout(QTreeView& view, qsizetype rows) {
    QList<QTreeViewItem>* records = RowRecords(view);
    if (records == nullptr || rows <= records->capacity())
        return;
    // The layout empties the list before it fills it: nothing held is lost by starting afresh, and
    // the old block goes before the new one is taken.
    *records = QList<QTreeViewItem>();
    records->reserve(rows);
    PrepareLargeBlock(records->data(), static_cast<std::size_t>(records->capacity()) * sizeof(QTreeViewItem));
}

void ReserveViewRows(QTreeView& view, qsizetype rows) {
    QList<QTreeViewItem>* records = RowRecords(view);
    if (records != nullptr && rows > records->capacity()) {
        records->reserve(rows);
        PrepareLargeBlock(records->data(),
                          static_cast<std::size_t>(records->capacity()) * sizeof(QTreeViewItem));
    }
}

bool ViewRowsHaveSpareRoom(QTreeView& view) {
    QList<QTreeViewItem>* records = RowRecords(view);
    return records != nullptr && records->capacity() > records->size() + records->size() / 8 + 256;
}

void TrimViewRows(QTreeView& view) {
    if (ViewRowsHaveSpareRoom(view))
        RowRecords(view)->squeeze();
}

qsizetype ViewRowsCapacity(QTreeView& view) {
    QList<QTreeViewItem>* records = RowRecords(view);
    return records ? records->capacity() : -1;
}

} // namespace fw
