// ListboxRows: flat rows on top of a two-level store, with a Fenwick tree mapping between the two so
// that every operation costs O(log rows) plus the rows it touches. All cell texts live in one buffer;
// a row holds offsets into it, and a folder's child rows share their names with the folder row's own
// cells.
#include "framework/ListboxRows.h"

#include "framework/Fields.h"
#include "framework/LargeBlocks.h"
#include "framework/Text.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace fw {
namespace {

// Turns a pointer into a plain number, so that a view can be tested for lying inside m_text by
// comparing integers.
std::uintptr_t Address(const char* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

// Slack of the text buffer that is never worth a compaction.
constexpr std::size_t kTolerableWaste = 64 * 1024;

} // namespace

// --- texts ---

bool ListboxRows::Borrow(int top, std::string_view text, Text& borrowed) const {
    // An empty text counts as borrowed but holds nothing: an all-zero Text, which Release treats
    // as owned and takes zero bytes from.
    if (text.empty()) {
        borrowed = {};
        return true;
    }
    const std::uintptr_t base = Address(m_text.data());
    const std::uintptr_t p = Address(text.data());
    const Extra* extra = ExtraOf(top);
    const Text second = extra != nullptr ? extra->cell1 : Text{};
    // The second cell is tried before the first. Example: the first cell at offset 100 with size
    // 20, and `text` 5 bytes starting at offset 105, lies in [100, 120), so the borrowed cell
    // becomes offset 105, size 5, marked borrowed.
    for (Text owner :
         {second, m_tops[static_cast<std::size_t>(top)].Cell0()}) { // a child list lends the most
        // The size check keeps an empty cell, whose offset is 0, from lending anything.
        if (owner.size > 0 && p >= base + owner.at && p + text.size() <= base + owner.at + owner.size) {
            borrowed = Borrowed(p - base, text.size());
            return true;
        }
    }
    return false;
}

// Appends the bytes at the end of m_text and returns their offset. kMostCellBytes is the largest
// value of Top's 29-bit size field, so any stored text also fits a top-level row's first cell. The
// buffer as a whole is limited to what a 32-bit offset can reach.
ListboxRows::Text ListboxRows::Store(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > kMostCellBytes || m_text.size() + text.size() > UINT32_MAX)
        throw std::length_error("the list's texts exceed what a cell or the list can hold");
    Text stored;
    stored.at = static_cast<std::uint32_t>(m_text.size());
    stored.size = static_cast<std::uint32_t>(text.size()) & 0x7fffffff;
    std::uintptr_t base = Address(m_text.data());
    std::uintptr_t p = Address(text.data());
    if (p >= base && p < base + m_text.size()) {
        // A view of our own bytes: growing the buffer would move it, so find it again afterwards.
        std::size_t from = p - base;
        // Reserving first means the append cannot reallocate, so the source pointer, recomputed
        // from the reserved buffer, stays valid while the bytes are copied.
        m_text.reserve(m_text.size() + text.size());
        m_text.append(m_text.data() + from, text.size());
    } else {
        m_text.append(text);
    }
    // m_owned counts only bytes of texts that are not borrowed; CompactIfWasteful compares it with
    // the buffer's size.
    m_owned += text.size();
    return stored;
}

// Only the count changes: the bytes stay in m_text as waste until the next Compact.
void ListboxRows::Release(Text text) {
    if (!text.borrowed)
        m_owned -= text.size;
}

// Example: a 200 KiB buffer with 60 KiB owned compacts, since 200 > 2·60 + 64; with 150 KiB it
// does not, since 150 ≤ 184.
void ListboxRows::CompactIfWasteful() {
    if (m_text.size() > 2 * m_owned + kTolerableWaste)
        Compact();
}

// Copies each top-level row's cells into a new buffer in row order, then re-points each borrowed
// child cell to the new place of the cell that lent it, keeping its offset within that cell. Any
// view of a cell is invalid afterwards.
void ListboxRows::Compact() {
    std::string fresh;
    fresh.reserve(m_owned);
    auto copy = [&](Text text) {
        Text copied;
        if (text.size == 0)
            return copied;
        copied.at = static_cast<std::uint32_t>(fresh.size());
        copied.size = text.size;
        fresh.append(m_text, text.at, text.size);
        return copied;
    };
    auto within = [](Text part, Text whole) {
        return whole.size > 0 && part.at >= whole.at && part.at + part.size <= whole.at + whole.size;
    };
    for (int t = 0; t < TopCount(); ++t) {
        Top& top = m_tops[static_cast<std::size_t>(t)];
        Extra* extra = ExtraOf(t);
        // The old offsets are kept so that, once the row's own cells have moved, each borrowed
        // child cell can still be matched to the cell it lay in.
        const Text old[2] = {top.Cell0(), extra != nullptr ? extra->cell1 : Text{}};
        top.SetCell0(copy(old[0]));
        if (extra == nullptr)
            continue;
        extra->cell1 = copy(old[1]);
        if (extra->children == kNoChildren)
            continue;
        const Text now[2] = {top.Cell0(), extra->cell1};
        for (Child& child : m_childLists[extra->children]) {
            for (Text& cell : child.cells) {
                // copy() returns a Text that is not borrowed, so a borrowed cell that no longer
                // lies in either cell of its row becomes owned here and is counted below.
                int owner = !cell.borrowed ? -1 : within(cell, old[0]) ? 0 : within(cell, old[1]) ? 1 : -1;
                if (owner < 0) {
                    // Its own text, or one whose owner has been given another text since.
                    cell = copy(cell);
                    continue;
                }
                // Example: the folder's first cell moves from offset 5000 to 40, so a child name
                // at 5007 moves to 47.
                cell.at = now[owner].at + (cell.at - old[owner].at);
            }
        }
    }
    // m_owned is summed again from scratch over every row, second cell and child cell, since the
    // copies above may have turned borrowed cells into owned ones.
    m_text.swap(fresh);
    m_owned = 0;
    for (const Top& top : m_tops)
        m_owned += top.size;
    for (const Extra& extra : m_extras) {
        m_owned += extra.cell1.size;
        if (extra.children != kNoChildren) {
            for (const Child& child : m_childLists[extra.children]) {
                for (const Text& cell : child.cells)
                    m_owned += cell.borrowed ? 0 : cell.size;
            }
        }
    }
}

// --- rows ---

std::size_t ListboxRows::FindExtra(int top) const {
    // Binary search over m_extras, which is kept sorted by row: gives the index of the row's
    // extra, or where one would be inserted.
    auto found = std::lower_bound(m_extras.begin(), m_extras.end(), static_cast<std::uint32_t>(top),
                                  [](const Extra& extra, std::uint32_t row) { return extra.top < row; });
    return static_cast<std::size_t>(found - m_extras.begin());
}

// Inserts the extra in row order and sets the row's flag. Pointers or references to other extras
// may be invalidated by the insert. m_lastExtra is set so that the next ExtraOf finds this row
// without searching.
ListboxRows::Extra& ListboxRows::MakeExtra(int top) {
    if (Extra* extra = ExtraOf(top))
        return *extra;
    std::size_t at = FindExtra(top);
    Extra extra;
    extra.top = static_cast<std::uint32_t>(top);
    m_extras.insert(m_extras.begin() + static_cast<std::ptrdiff_t>(at), extra);
    m_tops[static_cast<std::size_t>(top)].hasExtra = 1;
    m_lastExtra = at;
    return m_extras[at];
}

void ListboxRows::DropEmptyExtra(int top) {
    const Extra* extra = ExtraOf(top);
    if (extra == nullptr || extra->cell1.size > 0 || extra->children != kNoChildren)
        return;
    // The ExtraOf call above has just left m_lastExtra on this row's extra, so that index is the
    // one erased.
    m_extras.erase(m_extras.begin() + static_cast<std::ptrdiff_t>(m_lastExtra));
    m_tops[static_cast<std::size_t>(top)].hasExtra = 0;
}

// Touches only the `top` numbers. The hasExtra flags move with their Top entries when m_tops
// itself is inserted into or erased from. Callers therefore change m_tops first: the extras still
// carry the old row numbers, which is what FindExtra searches.
void ListboxRows::ShiftExtras(int top, int by) {
    for (std::size_t i = FindExtra(top); i < m_extras.size(); ++i)
        m_extras[i].top = static_cast<std::uint32_t>(static_cast<int>(m_extras[i].top) + by);
}

// Reuses a freed child list if there is one, so list numbers stay small. m_listOwners grows in
// step with m_childLists, so every list number has an owner entry.
std::vector<ListboxRows::Child>& ListboxRows::MakeChildren(int top) {
    Extra& row = MakeExtra(top);
    if (row.children == kNoChildren) {
        if (!m_freeChildLists.empty()) {
            row.children = m_freeChildLists.back();
            m_freeChildLists.pop_back();
        } else {
            row.children = static_cast<std::uint32_t>(m_childLists.size());
            m_childLists.emplace_back();
            m_listOwners.push_back(-1);
        }
        m_listOwners[row.children] = top;
    }
    return m_childLists[row.children];
}

// Releases every child cell, returns the list's memory, and frees its number for reuse. The extra
// goes too when it holds no second cell.
void ListboxRows::DropChildren(int row) {
    Extra* top = ExtraOf(row);
    if (top == nullptr || top->children == kNoChildren)
        return;
    for (const Child& child : m_childLists[top->children]) {
        Release(child.cells[0]);
        Release(child.cells[1]);
    }
    std::vector<Child>().swap(m_childLists[top->children]); // gives the memory back
    m_freeChildLists.push_back(top->children);
    m_listOwners[top->children] = -1;
    top->children = kNoChildren;
    DropEmptyExtra(row);
}

// Assuming `within` counts from 1 at the top-level row itself, subtracting one gives -1 for that
// row and 0, 1, … for its child rows in order.
ListboxRows::Place ListboxRows::Locate(int row) const {
    std::int32_t within = 0;
    int top = m_weights.Find(row, within);
    return {top, within - 1};
}

// Column 0 of a top-level row is not handled here, since Top holds it directly (SetCell deals with
// it). A child place needs the row's extra to exist already.
ListboxRows::Text& ListboxRows::TextAt(Place place, int column) {
    if (place.child < 0 && column == 1)
        return MakeExtra(place.top).cell1;
    return m_childLists[ExtraOf(place.top)->children][static_cast<std::size_t>(place.child)].cells[column];
}

std::string_view ListboxRows::Cell(int row, int column) const {
    if (!Valid(row) || column < 0 || column > 1)
        return {};
    return CellAt(Locate(row), column);
}

void ListboxRows::SetCell(int row, int column, std::string_view text) {
    if (!Valid(row) || column < 0 || column > 1)
        return;
    Place place = Locate(row);
    // The new text is stored before the old one is released: `text` may be a view of the very cell
    // being replaced, and releasing only adjusts counts, so the bytes are still there to copy.
    Text stored = Store(text);
    if (place.child < 0 && column == 0) {
        Top& top = m_tops[static_cast<std::size_t>(place.top)];
        Release(top.Cell0());
        top.SetCell0(stored);
    } else {
        Text& cell = TextAt(place, column);
        Release(cell);
        cell = stored;
        // Clearing a second cell may leave the extra empty; it is dropped then.
        if (place.child < 0)
            DropEmptyExtra(place.top);
    }
    // The view is told only of a column it shows, in a top-level row that has been published, for
    // a child row it already knows. A top-level row passes the child test, since its child is -1.
    if (column < m_columns && place.top < ShownTops() && place.child < ShownChildren(place.top) && m_observer)
        m_observer->CellChanged(place.top, place.child, column);
    // (A row not in the view yet arrives with its batch.)
    CompactIfWasteful();
}

// Only top-level rows can be folders; a child row is never one.
bool ListboxRows::IsFolder(int row) const {
    if (!Valid(row))
        return false;
    Place place = Locate(row);
    return place.child < 0 && m_tops[static_cast<std::size_t>(place.top)].folder;
}

bool ListboxRows::IsExpanded(int row) const {
    if (!IsFolder(row))
        return false;
    return m_tops[static_cast<std::size_t>(Locate(row).top)].expanded;
}

void ListboxRows::Reserve(int tops, std::size_t textBytes) {
    if (tops <= 0)
        return;
    // Non-positive `tops` skips both reservations, including the text reservation.
    ReserveLarge(m_tops, static_cast<std::size_t>(tops));
    ReserveLarge(m_text, textBytes);
}

int ListboxRows::AppendTop(std::string_view text, bool folder) {
    // Ending a batch only drops child rows; it moves no text, so `text` stays valid.
    FinishBatch();
    Top row;
    row.SetCell0(Store(text));
    row.folder = folder ? 1 : 0;
    // A new top-level row has no children, so its weight is 1.
    m_tops.push_back(row);
    m_weights.PushBack(1);
    ++m_rowCount;
    // The view is told only when the first row of a run starts waiting, so a fill of many rows
    // costs one notification; Publish resets the count.
    if (m_unpublishedTops++ == 0 && m_observer)
        m_observer->TopsWaiting();
    return m_rowCount - 1;
}

int ListboxRows::InsertTop(int at, std::string_view text, bool folder) {
    FinishBatch();
    // Waiting rows are published first, so that `at` refers to rows the view already knows.
    Publish();
    Top row;
    row.SetCell0(Store(text));
    row.folder = folder ? 1 : 0;
    if (m_observer)
        m_observer->BeginInsert(-1, at, at);
    m_tops.insert(m_tops.begin() + at, row);
    ShiftExtras(at, 1);
    // The Fenwick tree is rebuilt, since every later row shifts; this is what makes an insert cost
    // O(top-level rows).
    RebuildWeights();
    // Extras have already been shifted, so their `top` fields give the new owners of their lists.
    RenumberListOwners(at);
    if (m_observer)
        m_observer->EndInsert();
    return RowOf(at);
}

void ListboxRows::Publish() {
    if (m_unpublishedTops == 0)
        return;
    // Every waiting row is reported in one range. Example: 10 rows shown and 5 waiting gives
    // BeginInsert(-1, 10, 14). ShownTops is read before the count is cleared.
    if (m_observer)
        m_observer->BeginInsert(-1, ShownTops(), TopCount() - 1);
    m_unpublishedTops = 0;
    if (m_observer)
        m_observer->EndInsert();
}

void ListboxRows::Trim() {
    auto trim = [](auto& buffer) {
        // Example: size 80000 and capacity 100000 shrinks, since 80000 + 10000 + 4096 = 94096 is
        // below 100000.
        if (buffer.capacity() > buffer.size() + buffer.size() / 8 + 4096)
            buffer.shrink_to_fit();
    };
    trim(m_tops);
    trim(m_text);
    m_weights.Trim();
}

int ListboxRows::AppendChild(int top, std::string_view text) {
    Publish();
    // Removals waiting at the end of the batch row are reported first, so appends and removals
    // never wait together. With the batch closed, the row is then no longer the batch's row, and
    // the child is reported at once.
    if (top != m_batchTop || m_batchRemoved > 0)
        FinishBatch();
    Child row;
    row.cells[0] = Store(text);
    auto& children = MakeChildren(top);
    if (top == m_batchTop) {
        // The batch row's child enters the flat list now, but the view learns of it only when
        // FinishBatch reports the batch's whole range.
        children.push_back(row);
        ++m_batchInserted;
    } else {
        int at = static_cast<int>(children.size());
        if (m_observer)
            m_observer->BeginInsert(top, at, at);
        children.push_back(row);
        m_weights.Add(top, 1);
        ++m_rowCount;
        if (m_observer)
            m_observer->EndInsert();
        // The row itself is at RowOf(top), so adding its flat child count gives the last child,
        // the one just appended.
        return RowOf(top) + FlatChildren(top);
    }
    m_weights.Add(top, 1);
    ++m_rowCount;
    return RowOf(top) + FlatChildren(top);
}

int ListboxRows::AppendChildren(int top, std::span<const std::string_view> column0,
                                std::string_view column1) {
    if (column0.empty())
        return -1;
    Publish();
    if (top != m_batchTop || m_batchRemoved > 0)
        FinishBatch();
    // Checks whether any given text points into m_text outside the row's own cells. Storing other
    // texts could move such bytes before they are copied.
    std::uintptr_t begin = Address(m_text.data());
    std::uintptr_t end = begin + m_text.size();
    auto elsewhereInBuffer = [&](std::string_view text) {
        std::uintptr_t p = Address(text.data());
        Text unused;
        return !Borrow(top, text, unused) && p >= begin && p < end;
    };
    bool aliased = elsewhereInBuffer(column1);
    for (std::size_t i = 0; i < column0.size() && !aliased; ++i)
        aliased = elsewhereInBuffer(column0[i]);

    // Outside the batch, each row is reported as AppendChild and two SetCell calls would report
    // it. The copies made here keep the texts alive through any reallocation that storing causes.
    if (top != m_batchTop || aliased) {
        // Row by row, as the view is to learn of them outside a batch; the texts are copied first,
        // since storing one may move the buffer that others point into.
        std::vector<std::string> names(column0.begin(), column0.end());
        std::string parent(column1);
        int last = -1;
        for (const std::string& name : names) {
            last = AppendChild(top, {});
            SetCell(last, 0, name);
            SetCell(last, 1, parent);
        }
        return last;
    }

    // Inside the batch nothing reaches the view until it ends, so the rows go in as one block. The
    // texts lent by the folder row become offsets first; only then are the others copied, which can
    // move the buffer the lent ones point into.
    Text parent;
    // One borrowed parent text is shared by every new child when the folder row lends it.
    const bool parentLent = Borrow(top, column1, parent);
    auto& children = MakeChildren(top);
    const std::size_t first = children.size();
    children.reserve(first + column0.size());
    std::vector<std::size_t> copies; // names from elsewhere
    for (std::size_t i = 0; i < column0.size(); ++i) {
        Child child;
        child.cells[1] = parent;
        if (!Borrow(top, column0[i], child.cells[0]))
            copies.push_back(i);
        children.push_back(child);
    }
    // Texts reaching this point are not in m_text at all, since any such text would either have
    // been borrowed or have sent the call down the row-by-row path. Reallocation during Store
    // therefore cannot move them.
    for (std::size_t i : copies)
        children[first + i].cells[0] = Store(column0[i]);
    if (!parentLent) {
        // Without a lending cell, each child gets its own stored copy of column1.
        for (std::size_t i = 0; i < column0.size(); ++i)
            children[first + i].cells[1] = Store(column1);
    }
    int n = static_cast<int>(column0.size());
    m_batchInserted += n;
    m_weights.Add(top, n);
    m_rowCount += n;
    return RowOf(top) + FlatChildren(top);
}

int ListboxRows::AppendChildFields(int top, std::string_view fields, std::string_view marker,
                                   std::string_view column1) {
    Text lent, parent;
    // The fast path needs an open batch for this row with no removals waiting, no unpublished
    // rows, and `fields` and column1 both lying in the row's own cells. Anything else is split
    // into views and goes through AppendChildren.
    if (top != m_batchTop || m_batchRemoved > 0 || m_unpublishedTops > 0 || fields.empty() ||
        !Borrow(top, fields, lent) || !Borrow(top, column1, parent))
        return AppendChildren(top, SplitFields(fields, marker), column1);

    // Every name lies inside the row's own cell: each child row is two offsets, made as the fields
    // are found. Nothing is stored, so nothing moves while they are.
    auto& children = MakeChildren(top);
    const std::size_t first = children.size();
    // Reserving the exact count means push_back never reallocates while fields are being found.
    children.reserve(first + static_cast<std::size_t>(CountFields(fields, marker))); // one block, no copies
    PrepareLargeBlock(children.data() + first, (children.capacity() - first) * sizeof(Child));
    // Nothing is stored during the loop, so the buffer address stays fixed and each field's offset
    // is its distance from it.
    const char* const text = m_text.data();
    ForEachField(fields, marker, [&](std::string_view name) {
        Child child;
        // An empty field stays an empty, unborrowed Text, which owns no bytes.
        if (!name.empty())
            child.cells[0] = Borrowed(static_cast<std::size_t>(name.data() - text), name.size());
        child.cells[1] = parent;
        children.push_back(child);
    });
    int n = static_cast<int>(children.size() - first);
    m_batchInserted += n;
    m_weights.Add(top, n);
    m_rowCount += n;
    return RowOf(top) + FlatChildren(top);
}

void ListboxRows::RemoveRow(int row) {
    if (!Valid(row))
        return;
    Place place = Locate(row);
    // Only the last flat child of the batch row, with no appends waiting, is removed lazily. The
    // flat list shrinks at once, while its cells and the view's copy stay until FinishBatch.
    if (place.child >= 0 && place.top == m_batchTop && m_batchInserted == 0 &&
        place.child == FlatChildren(place.top) - 1) {
        ++m_batchRemoved; // the bottom child of the batch's row: leave the view until the batch ends
        m_weights.Add(place.top, -1);
        --m_rowCount;
        return;
    }
    FinishBatch();
    Publish();
    if (place.child >= 0) {
        auto& children = *ChildrenOf(place.top);
        if (m_observer)
            m_observer->BeginRemove(place.top, place.child, place.child);
        Release(children[static_cast<std::size_t>(place.child)].cells[0]);
        Release(children[static_cast<std::size_t>(place.child)].cells[1]);
        // Child rows after the removed one shift down; the view learned this from BeginRemove with
        // the same index.
        children.erase(children.begin() + place.child);
        if (children.empty())
            DropChildren(place.top);
        m_weights.Add(place.top, -1);
        --m_rowCount;
        if (m_observer)
            m_observer->EndRemove();
        CompactIfWasteful();
        return;
    }
    if (m_observer)
        m_observer->BeginRemove(-1, place.top, place.top);
    // The row's first cell, its second cell and its children are all released before the row
    // itself is erased.
    Release(m_tops[static_cast<std::size_t>(place.top)].Cell0());
    if (Extra* extra = ExtraOf(place.top)) {
        Release(extra->cell1);
        extra->cell1 = {};
    }
    DropChildren(place.top);
    // DropChildren returns early for a row without child rows, so the extra that held only a
    // now-cleared second cell is dropped here.
    DropEmptyExtra(place.top);
    m_tops.erase(m_tops.begin() + place.top);
    // The removed row's extra is already gone, so the extras from the next row on move up by one.
    ShiftExtras(place.top + 1, -1);
    RebuildWeights();
    RenumberListOwners(place.top);
    if (m_observer)
        m_observer->EndRemove();
    CompactIfWasteful();
}

void ListboxRows::RemoveAll() {
    FinishBatch();
    if (m_observer)
        m_observer->BeginReset();
    m_unpublishedTops = 0;
    // Swapping with empty containers returns their memory, which clear() would keep.
    std::vector<Top>().swap(m_tops);
    std::vector<Extra>().swap(m_extras);
    m_lastExtra = 0;
    std::vector<std::vector<Child>>().swap(m_childLists);
    std::vector<std::uint32_t>().swap(m_freeChildLists);
    std::vector<int>().swap(m_listOwners);
    m_weights.Clear();
    m_rowCount = 0;
    std::string().swap(m_text);
    m_owned = 0;
    if (m_observer)
        m_observer->EndReset();
}

void ListboxRows::SetColumns(int columns) {
    // A column count below 1, or the same count again, changes nothing.
    if (columns < 1 || columns == m_columns)
        return;
    FinishBatch();
    Publish();
    // Changing the columns is reported as a reset, since every row's cells change shape at once.
    if (m_observer)
        m_observer->BeginReset();
    m_columns = columns;
    if (m_observer)
        m_observer->EndReset();
}

void ListboxRows::RebuildWeights() {
    m_weights.Clear();
    m_weights.Reserve(TopCount());
    m_rowCount = 0;
    for (int top = 0; top < TopCount(); ++top) {
        // FlatChildren leaves out children removed in an open batch, so the weights match the flat
        // list, not the view.
        int weight = 1 + FlatChildren(top);
        m_weights.PushBack(weight);
        m_rowCount += weight;
    }
}

void ListboxRows::RenumberListOwners(int top) {
    for (std::size_t i = FindExtra(top); i < m_extras.size(); ++i) {
        if (m_extras[i].children != kNoChildren)
            m_listOwners[m_extras[i].children] = static_cast<int>(m_extras[i].top);
    }
}

void ListboxRows::BeginBatch(int top) {
    // Any earlier batch and waiting top-level rows are reported first, so the new batch's counts
    // concern this row alone.
    FinishBatch();
    Publish();
    m_batchTop = top;
}

void ListboxRows::EndBatch() {
    FinishBatch();
    // Compaction waits until the batch ends, since a compaction moves texts.
    CompactIfWasteful();
}

// The entry points keep at most one of m_batchInserted and m_batchRemoved nonzero. Both kinds of
// pending rows sit at the end of the child vector.
void ListboxRows::FinishBatch() {
    if (m_batchTop < 0)
        return;
    int top = m_batchTop;
    auto* children = ChildrenOf(top);
    int size = children ? static_cast<int>(children->size()) : 0;
    if (m_batchInserted > 0) {
        if (m_observer)
            m_observer->BeginInsert(top, size - m_batchInserted, size - 1);
        m_batchInserted = 0;
        if (m_observer)
            m_observer->EndInsert();
    }
    if (m_batchRemoved > 0) {
        if (m_observer)
            m_observer->BeginRemove(top, size - m_batchRemoved, size - 1);
        int kept = size - m_batchRemoved;
        for (int i = kept; i < size; ++i) {
            Release((*children)[static_cast<std::size_t>(i)].cells[0]);
            Release((*children)[static_cast<std::size_t>(i)].cells[1]);
        }
        children->resize(static_cast<std::size_t>(kept));
        if (kept == 0)
            DropChildren(top);
        else if (children->capacity() > 2 * children->size())
            children->shrink_to_fit();
        m_batchRemoved = 0;
        if (m_observer)
            m_observer->EndRemove();
    }
    // Clearing the batch row makes ShownChildren and FlatChildren count the whole list again.
    m_batchTop = -1;
}

} // namespace fw
