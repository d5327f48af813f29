// The room a QTreeView keeps for the rows it shows.
//
// The view holds one record per shown row (40 bytes) in a list that grows to the next power of two
// and never gives memory back: after a million rows it holds 64 MB, and still does once the rows
// are gone. These functions give the list the room the rows need and give back what it no longer
// needs. They reach into the view's private part, so they act only when the Qt running is the one
// the program was built against (the Debian package depends on that exact release); otherwise they
// leave the view as Qt made it.
#pragma once

#include <QtGlobal>

class QTreeView;

namespace fw {

// How long room that the rows no longer need is kept after a layout, in case they come back (a
// folder closed and opened again, a list read again): taking a large block anew costs more than
// laying out the rows in it.
inline constexpr int kSpareViewRowsKeptMs = 2000;

// Before the view lays out all its rows again, which empties the list first: when the list has
// less room than `rows` records, it gets exactly that, not the next power of two.
void GrowViewRowsForLayout(QTreeView& view, qsizetype rows);

// Before rows are added to those shown (a folder opened): room for exactly `rows` records in all,
// unless the list has it already. Keeps the records it holds.
void ReserveViewRows(QTreeView& view, qsizetype rows);

// True when the list holds far more room than its records take.
bool ViewRowsHaveSpareRoom(QTreeView& view);
// Gives the room that the records do not take back. Keeps the records.
void TrimViewRows(QTreeView& view);

// The room the list holds, in records; -1 when it cannot be known (another Qt). For tests.
qsizetype ViewRowsCapacity(QTreeView& view);

} // namespace fw
