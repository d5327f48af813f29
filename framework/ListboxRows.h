// The rows of a Listbox as plain data: a flat list as the program sees it (rows numbered 0.. in
// display order), kept as top-level rows each with its child rows, and what of it a view has been
// told. Knows nothing of the toolkit; a view learns of every change through an Observer.
#pragma once

#include "framework/Fenwick.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

class ListboxRows {
public:
    // What a view of the rows must learn, in the order it happens. `top` is -1 for the top level, else
    // the top-level row whose child rows change; rows are numbered as the view knows them.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void BeginInsert(int top, int first, int last) = 0;
        virtual void EndInsert() = 0;
        virtual void BeginRemove(int top, int first, int last) = 0;
        virtual void EndRemove() = 0;
        virtual void BeginReset() = 0;
        virtual void EndReset() = 0;
        virtual void CellChanged(int top, int child, int column) = 0;
        // Top-level rows wait to be shown; the view is to call Publish soon, at the latest before
        // it next asks about the rows.
        virtual void TopsWaiting() = 0;
    };

    // Where a flat row lives: a top-level row (child == -1) or child `child` of top-level row `top`.
    struct Place {
        int top = -1;
        int child = -1;
    };

    ListboxRows() = default;
    ListboxRows(const ListboxRows&) = delete;
    ListboxRows& operator=(const ListboxRows&) = delete;

    void SetObserver(Observer* observer) { m_observer = observer; }

    // --- the flat list ---
    int RowCount() const { return m_rowCount; }
    bool Valid(int row) const { return row >= 0 && row < m_rowCount; }
    Place Locate(int row) const; // row must be Valid
    int RowOf(int top) const { return m_weights.Prefix(top); }
    int TopCount() const { return static_cast<int>(m_tops.size()); }

    // The text of a cell; empty for a row or column that does not exist. The view stays valid until
    // the rows next change.
    std::string_view Cell(int row, int column) const;
    // The same by place; the view asks this of every row it lays out. The place must exist.
    std::string_view CellAt(Place place, int column) const {
        if (place.child < 0) {
            if (column == 0)
                return View(m_tops[static_cast<std::size_t>(place.top)].Cell0());
            const Extra* extra = ExtraOf(place.top);
            return extra != nullptr ? View(extra->cell1) : std::string_view();
        }
        return View(
            m_childLists[ExtraOf(place.top)->children][static_cast<std::size_t>(place.child)].cells[column]);
    }
    void SetCell(int row, int column, std::string_view text);
    bool IsFolder(int row) const;
    bool IsExpanded(int row) const;
    bool TopIsFolder(int top) const { return m_tops[static_cast<std::size_t>(top)].folder; }
    void SetExpandedFlag(int top, bool expanded) {
        m_tops[static_cast<std::size_t>(top)].expanded = expanded ? 1 : 0;
    }
    bool ExpandedFlag(int top) const { return m_tops[static_cast<std::size_t>(top)].expanded; }

    // Room for `tops` more top-level rows and `textBytes` more bytes of cell text, about to be
    // appended: taken at once when large (LargeBlocks.h), so that a large fill is not grown by copying.
    void Reserve(int tops, std::size_t textBytes);
    // Appends a top-level row; returns its flat row.
    int AppendTop(std::string_view text, bool folder);
    // Inserts a top-level row so that it becomes top-level row `at` (0 ≤ at ≤ TopCount()); returns its
    // flat row. Costs O(top-level rows): for a few rows that changed, not for a fill.
    int InsertTop(int at, std::string_view text, bool folder);
    // Appends a child row under a top-level row; returns its flat row.
    int AppendChild(int top, std::string_view text);
    // Appends one child row per text of `column0` under `top`, each with `column1` in its second
    // cell: the rows and what the view learns are those of AppendChild and two SetCell calls per row.
    // Texts may be views of the list's own cells. Returns the flat row of the last one, -1 for none.
    int AppendChildren(int top, std::span<const std::string_view> column0, std::string_view column1);
    // The same with the texts of `column0` given as the fields of `fields` split at `marker` (Fields.h).
    // Fields of a cell of the row's own, added in a batch (a folder's child list as it opens), go in
    // without a list of them being made.
    int AppendChildFields(int top, std::string_view fields, std::string_view marker,
                          std::string_view column1);
    void RemoveRow(int row);
    void RemoveAll();

    int Columns() const { return m_columns; }
    void SetColumns(int columns);

    // Top-level rows appended one after another reach the view together, when Publish is called or
    // before any other change, whichever comes first.
    void Publish();
    // Gives back the room that growing by doubling set aside, once a fill has ended. Moves the
    // texts: no view of a cell survives it.
    void Trim();

    // While a batch is open for one top-level row, child rows appended to it and child rows removed
    // from its end change the flat list at once but reach the view in one step each, when the batch
    // ends. Any other change ends the batch first.
    void BeginBatch(int top);
    void EndBatch();

    // --- as the view knows them ---
    // The top-level row whose batch is open, -1 for none.
    int BatchTop() const { return m_batchTop; }
    int ShownTops() const { return TopCount() - m_unpublishedTops; }
    int ShownChildren(int top) const {
        const auto* children = ChildrenOf(top);
        int n = children ? static_cast<int>(children->size()) : 0;
        return top == m_batchTop ? n - m_batchInserted : n;
    }
    // Rows the view knows of: the top-level rows shown and the child rows shown under them.
    int ShownRows() const { return m_rowCount - m_unpublishedTops - m_batchInserted + m_batchRemoved; }
    // Child rows of `top` in the flat list.
    int FlatChildren(int top) const {
        const auto* children = ChildrenOf(top);
        int n = children ? static_cast<int>(children->size()) : 0;
        return top == m_batchTop ? n - m_batchRemoved : n;
    }

    // A top-level row's child list: a number that stays the same while the row has child rows,
    // wherever the row moves; and the top-level row that holds a list now (-1 for none).
    std::uint32_t ChildListOf(int top) const {
        const Extra* extra = ExtraOf(top);
        return extra != nullptr ? extra->children : kNoChildren;
    }
    int TopOfChildList(std::uint32_t list) const {
        return list < m_listOwners.size() ? m_listOwners[list] : -1;
    }

    // Bytes held for the cells' texts, slack included: for tests of what the list gives back.
    std::size_t TextCapacity() const { return m_text.capacity(); }

private:
    // A cell's text: bytes [at, at + size) of m_text. A borrowed text lies inside a cell of its own
    // top-level row (a child row's name inside its folder row's child list, the folder's name) and
    // shares those bytes instead of holding a copy.
    struct Text {
        std::uint32_t at = 0;
        std::uint32_t size : 31 = 0;
        std::uint32_t borrowed : 1 = 0;
    };
    struct Child {
        Text cells[2];
    };
    // A top-level row in 8 bytes, for a list may hold a million of them: its first cell's text (never
    // borrowed) and its flags. What only some rows have, a second cell's text and child rows, is kept
    // apart (Extra).
    struct Top {
        std::uint32_t at = 0;
        std::uint32_t size : 29 = 0;
        std::uint32_t folder : 1 = 0;
        std::uint32_t expanded : 1 = 0;
        std::uint32_t hasExtra : 1 = 0;
        Text Cell0() const {
            Text text;
            text.at = at;
            text.size = size;
            return text;
        }
        void SetCell0(Text text) {
            at = text.at;
            size = text.size;
        }
    };
    static_assert(sizeof(Top) == 8);
    struct Extra {
        std::uint32_t top = 0; // the row it belongs to
        Text cell1;
        std::uint32_t children = kNoChildren; // index into m_childLists
    };
    static constexpr std::uint32_t kNoChildren = 0xffffffff;
    // The longest text a cell holds.
    static constexpr std::size_t kMostCellBytes = (std::size_t{1} << 29) - 1;

    // The extra of a top-level row; nullptr for a row without one. Rows are looked at one after
    // another (a view laying out a folder's rows), so the last one found is tried first.
    const Extra* ExtraOf(int top) const {
        if (!m_tops[static_cast<std::size_t>(top)].hasExtra)
            return nullptr;
        if (m_lastExtra >= m_extras.size() || m_extras[m_lastExtra].top != static_cast<std::uint32_t>(top))
            m_lastExtra = FindExtra(top);
        return &m_extras[m_lastExtra];
    }
    Extra* ExtraOf(int top) { return const_cast<Extra*>(std::as_const(*this).ExtraOf(top)); }
    std::size_t FindExtra(int top) const;
    Extra& MakeExtra(int top);
    // Drops the row's extra once it holds nothing.
    void DropEmptyExtra(int top);
    // Moves the extras of the rows from `top` on by `by` rows, as rows are inserted or removed.
    void ShiftExtras(int top, int by);

    std::vector<Child>* ChildrenOf(int top) {
        const Extra* extra = ExtraOf(top);
        return extra == nullptr || extra->children == kNoChildren ? nullptr : &m_childLists[extra->children];
    }
    const std::vector<Child>* ChildrenOf(int top) const {
        const Extra* extra = ExtraOf(top);
        return extra == nullptr || extra->children == kNoChildren ? nullptr : &m_childLists[extra->children];
    }
    std::vector<Child>& MakeChildren(int top);
    void DropChildren(int top);
    // The cell's text, made room for when it is a second cell the row did not have.
    Text& TextAt(Place place, int column);

    std::string_view View(Text text) const { return {m_text.data() + text.at, text.size}; }
    static Text Borrowed(std::size_t at, std::size_t size) {
        Text text;
        text.at = static_cast<std::uint32_t>(at);
        text.size = static_cast<std::uint32_t>(size) & 0x7fffffff;
        text.borrowed = 1;
        return text;
    }
    // True when `text` is empty or lies inside a cell of top-level row `top`, and then what a cell
    // borrowing it holds.
    bool Borrow(int top, std::string_view text, Text& borrowed) const;
    // Copies `text` into m_text (it may lie in m_text itself).
    Text Store(std::string_view text);
    void Release(Text text);
    // Copies every live text into a fresh buffer once dropped texts outweigh the live ones.
    void CompactIfWasteful();
    void Compact();
    void RebuildWeights();
    // Tells each child list of the top-level rows from `top` on where its row now is.
    void RenumberListOwners(int top);
    // EndBatch without the compaction: moves no text.
    void FinishBatch();

    Observer* m_observer = nullptr;
    std::vector<Top> m_tops;
    std::vector<Extra> m_extras; // in the order of their rows
    mutable std::size_t m_lastExtra = 0;
    std::vector<std::vector<Child>> m_childLists;
    std::vector<std::uint32_t> m_freeChildLists;
    std::vector<int> m_listOwners; // per child list: the top-level row holding it, -1 when free
    Fenwick m_weights;             // per top-level row: 1 + its children in the flat list
    int m_rowCount = 0;
    int m_columns = 2;
    std::string m_text;      // every cell's bytes
    std::size_t m_owned = 0; // bytes of m_text that live texts of their own hold

    int m_unpublishedTops = 0; // appended at the end of the top level, not yet shown
    int m_batchTop = -1;
    int m_batchInserted = 0; // appended to the flat list, not yet shown
    int m_batchRemoved = 0;  // gone from the flat list, still shown
};

} // namespace fw
