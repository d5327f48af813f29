// The script folder without a window: what each row stands for, where its file is, keys that find a
// row again, and what changed between the rows and a new listing.
#include "framework/Runtime.h"
#include "framework/Text.h"
#include "palette/ScriptFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using Kind = ScriptRow::Kind;

// The rows a fill makes of `listing`, as the palette makes them: one top-level row per entry.
void Fill(fw::ListboxRows& rows, std::string_view listing) {
    for (std::string_view entry : fw::SplitFields(listing, kEntryEnd)) {
        auto [name, children] = SplitEntry(entry);
        int row = rows.AppendTop("", !children.empty());
        rows.SetCell(row, 1, children);
        rows.SetCell(row, 0, name);
    }
    rows.Publish();
}

// Opens top-level row `top`: one child row per field of its child list, each naming the folder.
void Open(fw::ListboxRows& rows, int top) {
    rows.SetExpandedFlag(top, true);
    const int row = rows.RowOf(top);
    std::string name(rows.Cell(row, 0));
    std::string children(rows.Cell(row, 1));
    rows.AppendChildren(top, fw::SplitFields(children, kChildEnd), name);
}

TEST(ScriptRows, EachRowKnowsWhatItIsAndWhichFileItNames) {
    fw::ListboxRows rows;
    Fill(rows, "Tools<@>a.jsx<>b.txt<></>c.js</>Empty</>");
    Open(rows, 0);
    struct Case {
        int row;
        Kind kind;
        const char* name;
        const char* folder;
        const char* relative;
    };
    const Case cases[] = {
        {0, Kind::Folder, "Tools", "", ""},
        {1, Kind::Entry, "a.jsx", "Tools", "Tools/a.jsx"},
        {2, Kind::Entry, "b.txt", "Tools", "Tools/b.txt"},
        {3, Kind::Blank, "", "Tools", ""},
        {4, Kind::Entry, "c.js", "", "c.js"},
        {5, Kind::Entry, "Empty", "", "Empty"},
        {6, Kind::Blank, "", "", ""},
    };
    ASSERT_EQ(rows.RowCount(), 7);
    for (const Case& c : cases) {
        std::optional<ScriptRow> row = ScriptFolder::RowAt(rows, c.row);
        ASSERT_TRUE(row) << c.row;
        EXPECT_EQ(row->kind, c.kind) << c.row;
        EXPECT_EQ(row->name, c.name) << c.row;
        EXPECT_EQ(row->folder, c.folder) << c.row;
        EXPECT_EQ(row->RelativePath(), c.relative) << c.row;
    }
    EXPECT_FALSE(ScriptFolder::RowAt(rows, -1));
    EXPECT_FALSE(ScriptFolder::RowAt(rows, 7));
}

TEST(ScriptRows, TheLastRowOfAnOpenFolderNamesItsOwnFile) {
    // Two open folders back to back: a row's file must never be its neighbour's.
    TempDir dir;
    dir.file("A/x.jsx");
    dir.file("A/y.jsx");
    dir.file("B/z.jsx");
    ScriptFolder scripts;
    scripts.folder = fw::GetFolderItem(dir.path());
    fw::ListboxRows rows;
    Fill(rows, MakeListing(*scripts.folder));
    Open(rows, 1);
    Open(rows, 0);
    const std::pair<int, std::string> cases[] = {
        {0, dir / "A"}, {1, dir / "A/x.jsx"}, {2, dir / "A/y.jsx"}, {4, dir / "B"}, {5, dir / "B/z.jsx"},
    };
    for (const auto& [row, path] : cases) {
        fw::FolderItemRef item = scripts.ItemOf(*ScriptFolder::RowAt(rows, row));
        ASSERT_TRUE(item) << row;
        EXPECT_EQ(item->AbsolutePath(), path) << row;
    }
    EXPECT_FALSE(scripts.ItemOf(*ScriptFolder::RowAt(rows, 3))) << "the blank row names nothing";
}

TEST(ScriptFolderLookup, FindsAsADoubleClickDoesAndStoredPathsTheSameWay) {
    TempDir dir;
    dir.file("Tools/a.jsx");
    dir.file("c.js");
    ScriptFolder scripts;
    scripts.folder = fw::GetFolderItem(dir.path());
    struct Case {
        const char* relative;
        const char* inFolder;
        const char* name;
        std::string path; // empty: nil
    };
    const Case cases[] = {
        {"c.js", "", "c.js", dir / "c.js"},
        {"Tools/a.jsx", "Tools", "a.jsx", dir / "Tools/a.jsx"},
        // Not there: the item is handed on for goscript to find missing.
        {"Tools/gone.jsx", "Tools", "gone.jsx", dir / "Tools/gone.jsx"},
        {"gone.jsx", "", "gone.jsx", dir / "gone.jsx"},
        // A name that would leave its folder gives nil.
        {"Tools/..", "Tools", "..", ""},
    };
    for (const Case& c : cases) {
        auto [inFolder, name] = ScriptFolder::SplitRelativePath(c.relative);
        EXPECT_EQ(inFolder, c.inFolder) << c.relative;
        EXPECT_EQ(name, c.name) << c.relative;
        fw::FolderItemRef item = scripts.Lookup(inFolder, name);
        EXPECT_EQ(item ? item->AbsolutePath() : std::string(), c.path) << c.relative;
    }
    // The folder step giving nil, and no script folder at all, raise as a nil reference does.
    EXPECT_THROW(scripts.Lookup("..", "a.jsx"), fw::NilObjectException);
    ScriptFolder none;
    EXPECT_THROW(none.Lookup("", "a.jsx"), fw::NilObjectException);
    EXPECT_FALSE(none.ItemOf(ScriptRow{Kind::Entry, "a.jsx", "", false}));
}

TEST(RowKeys, FindEveryRowAgainAmongRowsOfTheSameName) {
    fw::ListboxRows rows;
    Fill(rows, "F<@>a<>a<></>F<@>a<></>x</>x</>");
    Open(rows, 0);
    Open(rows, 1);
    for (int row = 0; row < rows.RowCount(); ++row)
        EXPECT_EQ(ScriptFolder::RowOf(rows, ScriptFolder::KeyOf(rows, row)), row) << row;
    // Child "a" of the second F is not child "a" of the first.
    EXPECT_NE(ScriptFolder::KeyOf(rows, 1), ScriptFolder::KeyOf(rows, 5));
    EXPECT_EQ(ScriptFolder::RowOf(rows, RowKey{"x", 2, false, "", 0}), -1);
    EXPECT_EQ(ScriptFolder::RowOf(rows, std::nullopt), -1);
}

TEST(ListingChanges, TouchOnlyTheEntriesThatDiffer) {
    struct Case {
        const char* before;
        const char* after;
        int first, removed, added;
    };
    const Case cases[] = {
        {"a</>b</>c</>", "a</>b</>c</>", 4, 0, 0},        // nothing changed (the blank row too)
        {"a</>c</>", "a</>b</>c</>", 1, 0, 1},            // one added
        {"a</>b</>c</>", "a</>c</>", 1, 1, 0},            // one removed
        {"a</>b</>", "a</>b</>z</>", 2, 0, 1},            // added at the end, before the blank row
        {"b</>", "a</>b</>", 0, 0, 1},                    // added first
        {"F<@>x<></>g</>", "F<@>x<>y<></>g</>", 0, 1, 1}, // a folder's child list changed
        {"F</>g</>", "F<@>x<></>g</>", 0, 1, 1},          // an empty folder got an entry
        {"a</>b</>", "b</>a</>", 0, 2, 2},                // swapped
        {"x</>x</>", "x</>", 1, 1, 0},                    // one of two alike went
    };
    for (const Case& c : cases) {
        fw::ListboxRows rows;
        Fill(rows, c.before);
        ListingChange change = ScriptFolder::Compare(rows, c.after);
        EXPECT_EQ(change.first, c.first) << c.before << " -> " << c.after;
        EXPECT_EQ(change.removed, c.removed) << c.before << " -> " << c.after;
        EXPECT_EQ(change.added, c.added) << c.before << " -> " << c.after;
    }
}

TEST(EntriesTouched, AreNamedOnlyWhereEveryChangeSaysWhichEntry) {
    ScriptFolder scripts;
    scripts.folder = fw::GetFolderItem("/s");
    using Names = std::set<std::string>;
    struct Case {
        const char* what;
        std::vector<fw::FolderChange> changes;
        std::optional<Names> touched;
    };
    const Case cases[] = {
        {"entries of the folder",
         {{"/s", "b.jsx"}, {"/s", "a.jsx"}, {"/s", "b.jsx"}},
         Names{"a.jsx", "b.jsx"}},
        {"an entry of a listed folder", {{"/s/Tools", "t.jsx"}, {"/s", "c.js"}}, Names{"Tools", "c.js"}},
        {"the folder itself", {{"/s", ""}}, std::nullopt},
        {"deeper than a listed folder", {{"/s/Tools/Deep", "x"}}, std::nullopt},
        {"a folder beside it", {{"/s2", "x"}}, std::nullopt},
        {"a name holding an entry marker", {{"/s", "k<@>x"}}, std::nullopt},
        {"nothing", {}, Names{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scripts.EntriesTouched({c.changes, true}, 2), c.touched) << c.what;
    EXPECT_EQ(scripts.EntriesTouched({{{"/s", "a"}, {"/s", "b"}, {"/s", "c"}}, true}, 2), std::nullopt)
        << "more than the most";
    EXPECT_EQ(scripts.EntriesTouched({{{"/s", "a"}}, false}, 2), std::nullopt) << "the system lost count";
}

} // namespace
} // namespace korvane::test
