// The list box's rows without the toolkit: flat numbering over two levels, the texts kept in one
// buffer, and what a view is told, recorded in order.
#include "framework/ListboxRows.h"
#include "framework/Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fw {
namespace {

// Notes every change in a line of its own: "+top 0-2", "-1 3-3", "cell 1/0 0", "reset", "waiting".
class Recorder : public ListboxRows::Observer {
public:
    std::vector<std::string> log;

private:
    static std::string Where(int top) { return top < 0 ? "top" : std::to_string(top); }
    void BeginInsert(int top, int first, int last) override {
        log.push_back("+" + Where(top) + " " + std::to_string(first) + "-" + std::to_string(last));
    }
    void EndInsert() override {}
    void BeginRemove(int top, int first, int last) override {
        log.push_back("-" + Where(top) + " " + std::to_string(first) + "-" + std::to_string(last));
    }
    void EndRemove() override {}
    void BeginReset() override { log.push_back("reset"); }
    void EndReset() override {}
    void CellChanged(int top, int child, int column) override {
        log.push_back("cell " + std::to_string(top) + "/" + std::to_string(child) + " " +
                      std::to_string(column));
    }
    void TopsWaiting() override { log.push_back("waiting"); }
};

using Log = std::vector<std::string>;
using Cells = std::vector<std::string>;

class RowsTest : public ::testing::Test {
protected:
    void SetUp() override { rows.SetObserver(&recorder); }
    // Column `column` of every flat row.
    Cells column(int column) const {
        Cells cells;
        for (int row = 0; row < rows.RowCount(); ++row)
            cells.emplace_back(rows.Cell(row, column));
        return cells;
    }
    // A folder row as the palette makes it: child list in column 1, name in column 0.
    int addFolder(std::string_view name, std::string_view children) {
        int row = rows.AppendTop("", true);
        rows.SetCell(row, 1, children);
        rows.SetCell(row, 0, name);
        return row;
    }
    // Opens top-level row `top` in a batch with one bulk append of `names`, each naming the folder.
    void openBulk(int top, const std::vector<std::string_view>& names) {
        rows.BeginBatch(top);
        rows.AppendChildren(top, names, rows.Cell(rows.RowOf(top), 0));
        rows.EndBatch();
    }
    void closeFromTheBottom(int top, int n) {
        rows.BeginBatch(top);
        for (int k = rows.RowOf(top) + n; k > rows.RowOf(top); --k)
            rows.RemoveRow(k);
        rows.EndBatch();
    }

    ListboxRows rows;
    Recorder recorder;
};

TEST_F(RowsTest, FlatRowsOverTwoLevels) {
    addFolder("A", "a1,a2");
    rows.AppendTop("p", false);
    addFolder("B", "b1");
    rows.Publish();
    EXPECT_EQ(rows.AppendChild(2, "b1"), 3);
    EXPECT_EQ(rows.AppendChild(0, "a1"), 1);
    EXPECT_EQ(rows.AppendChild(0, "a2"), 2);
    EXPECT_EQ(column(0), (Cells{"A", "a1", "a2", "p", "B", "b1"}));
    struct Case {
        int row;
        int top;
        int child;
        bool folder;
    } cases[] = {{0, 0, -1, true},  {1, 0, 0, false}, {2, 0, 1, false},
                 {3, 1, -1, false}, {4, 2, -1, true}, {5, 2, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(rows.Locate(c.row).top, c.top) << c.row;
        EXPECT_EQ(rows.Locate(c.row).child, c.child) << c.row;
        EXPECT_EQ(rows.IsFolder(c.row), c.folder) << c.row;
    }
    EXPECT_EQ(rows.RowOf(2), 4);

    rows.RemoveRow(3); // "p"
    rows.RemoveRow(0); // "A" with its child rows
    EXPECT_EQ(column(0), (Cells{"B", "b1"}));
    EXPECT_EQ(rows.RowCount(), 2);
    for (int row : {-1, 2, 99})
        EXPECT_EQ(rows.Cell(row, 0), "") << row;
    EXPECT_EQ(rows.Cell(0, 2), "");
    rows.RemoveAll();
    EXPECT_EQ(rows.RowCount(), 0);
    EXPECT_LT(rows.TextCapacity(), 16u); // the buffer given back
}

// What only some top-level rows have (a second cell, child rows) stays with its row while rows are
// inserted and removed around it, and a child list is found from its row and back.
TEST_F(RowsTest, SecondCellsAndChildRowsStayWithTheirRowsAsRowsComeAndGo) {
    addFolder("A", "a1,a2");
    rows.AppendTop("p", false);
    rows.SetCell(1, 1, "note");
    addFolder("C", "c1");
    rows.Publish();
    openBulk(2, {"c1"});
    openBulk(0, {"a1", "a2"});
    rows.InsertTop(0, "first", false);
    rows.InsertTop(3, "q", true); // between p and C
    rows.RemoveRow(rows.RowOf(2)); // p, with its second cell
    EXPECT_EQ(column(0), (Cells{"first", "A", "a1", "a2", "q", "C", "c1"}));
    EXPECT_EQ(column(1), (Cells{"", "a1,a2", "A", "A", "", "c1", "C"}));
    EXPECT_EQ(rows.IsFolder(4), true);
    for (int top : {1, 3}) {
        EXPECT_EQ(rows.TopOfChildList(rows.ChildListOf(top)), top) << top;
        EXPECT_TRUE(rows.ExpandedFlag(top) || rows.FlatChildren(top) > 0) << top;
    }
    EXPECT_EQ(rows.FlatChildren(0), 0);
    EXPECT_EQ(rows.FlatChildren(2), 0);
    // A second cell emptied and the child rows closed leave the row as plain as it began.
    closeFromTheBottom(3, 1);
    rows.SetCell(rows.RowOf(3), 1, "");
    EXPECT_EQ(rows.ChildListOf(3), 0xffffffffu);
    EXPECT_EQ(column(0), (Cells{"first", "A", "a1", "a2", "q", "C"}));
    EXPECT_EQ(column(1), (Cells{"", "a1,a2", "A", "A", "", ""}));
}

TEST_F(RowsTest, TopRowsWaitForPublishAndABatchReachesTheViewInOneStepEachWay) {
    addFolder("F", "x,y,z");
    rows.AppendTop("", false);
    EXPECT_EQ(recorder.log, (Log{"waiting"})); // one notice for the whole run of rows
    EXPECT_EQ(rows.ShownTops(), 0);
    EXPECT_EQ(rows.RowCount(), 2);

    rows.BeginBatch(0); // publishes first
    for (std::string_view name : {"x", "y", "z"}) {
        int row = rows.AppendChild(0, "");
        rows.SetCell(row, 0, name);
        rows.SetCell(row, 1, "F");
    }
    EXPECT_EQ(rows.ShownChildren(0), 0);
    EXPECT_EQ(rows.FlatChildren(0), 3);
    rows.EndBatch();
    EXPECT_EQ(recorder.log, (Log{"waiting", "+top 0-1", "+0 0-2"}));

    recorder.log.clear();
    closeFromTheBottom(0, 3);
    EXPECT_EQ(recorder.log, (Log{"-0 0-2"}));
    EXPECT_EQ(column(0), (Cells{"F", ""}));

    // Outside a batch every change reaches the view at once.
    recorder.log.clear();
    int row = rows.AppendChild(0, "solo");
    rows.SetCell(row, 0, "renamed");
    rows.SetCell(row, 1, "hidden column");
    rows.SetColumns(1);
    rows.SetCell(row, 1, "not shown");
    rows.RemoveRow(row);
    EXPECT_EQ(recorder.log, (Log{"+0 0-0", "cell 0/0 0", "cell 0/0 1", "reset", "-0 0-0"}));
}

// The bulk append must leave exactly the rows, and tell the view exactly what, of the loop it stands for.
TEST_F(RowsTest, BulkAppendMatchesTheLoopOfSingleAppends) {
    struct Case {
        const char* what;
        bool batch;
    } cases[] = {{"in a batch", true}, {"outside a batch (a nested opening)", false}};
    for (const Case& c : cases) {
        ListboxRows loop, bulk;
        Recorder loopLog, bulkLog;
        loop.SetObserver(&loopLog);
        bulk.SetObserver(&bulkLog);
        for (ListboxRows* r : {&loop, &bulk}) {
            r->AppendTop("Tools", true);
            r->SetCell(0, 1, "a.jsx<>b.scpt<>");
            r->AppendTop("", false);
            r->Publish();
            if (c.batch)
                r->BeginBatch(0);
        }
        for (std::string_view name : {"a.jsx", "b.scpt", ""}) {
            int row = loop.AppendChild(0, "");
            loop.SetCell(row, 0, name);
            loop.SetCell(row, 1, "Tools");
        }
        // Names and folder straight from the folder row's own cells, as the palette passes them.
        std::string_view list = bulk.Cell(0, 1);
        std::vector<std::string_view> names = {list.substr(0, 5), list.substr(7, 6), list.substr(15)};
        EXPECT_EQ(bulk.AppendChildren(0, names, bulk.Cell(0, 0)), 3) << c.what;
        if (c.batch) {
            loop.EndBatch();
            bulk.EndBatch();
        }
        for (int row = 0; row < loop.RowCount(); ++row) {
            EXPECT_EQ(bulk.Cell(row, 0), loop.Cell(row, 0)) << c.what << " row " << row;
            EXPECT_EQ(bulk.Cell(row, 1), loop.Cell(row, 1)) << c.what << " row " << row;
        }
        EXPECT_EQ(bulk.RowCount(), 5) << c.what;
        EXPECT_EQ(bulkLog.log, loopLog.log) << c.what;
    }
}

// Adding the fields of a child list in one call gives the rows, texts and view steps of adding its
// split fields one by one, however the markers lie, whether the list is the row's own cell or comes
// from elsewhere, and inside a batch or outside one.
TEST_F(RowsTest, FieldAppendMatchesTheLoopOverSplitFields) {
    struct Case {
        std::string list;
        std::string marker;
    } cases[] = {{"a.jsx<>b.scpt<>", "<>"},
                 {"", "<>"},
                 {"<>", "<>"},
                 {"<><><>", "<>"},
                 {"a<<>>b<>c", "<>"},
                 {"only", "<>"},
                 {"a<>b" + std::string(40, 'x') + "<>c", "<>"},
                 {"aXbxc", "X"},
                 {"a</><></>b", "</>"}};
    enum class Source { OwnCell, Elsewhere };
    for (const Case& c : cases) {
        for (bool batch : {true, false}) {
            for (Source source : {Source::OwnCell, Source::Elsewhere}) {
                std::string what = "\"" + c.list + "\" at " + c.marker + (batch ? ", batch" : ", no batch") +
                                   (source == Source::OwnCell ? ", own cell" : ", elsewhere");
                ListboxRows loop, fields;
                Recorder loopLog, fieldsLog;
                loop.SetObserver(&loopLog);
                fields.SetObserver(&fieldsLog);
                for (ListboxRows* r : {&loop, &fields}) {
                    r->AppendTop("Tools", true);
                    r->SetCell(0, 1, c.list);
                    r->AppendTop("", false);
                    r->Publish();
                    if (batch)
                        r->BeginBatch(0);
                }
                for (std::string_view name : SplitFields(c.list, c.marker)) {
                    int row = loop.AppendChild(0, "");
                    loop.SetCell(row, 0, name);
                    loop.SetCell(row, 1, "Tools");
                }
                const std::string outside = c.list;
                std::string_view list = source == Source::OwnCell ? fields.Cell(0, 1) : outside;
                EXPECT_EQ(fields.AppendChildFields(0, list, c.marker, fields.Cell(0, 0)), loop.RowCount() - 2)
                    << what;
                if (batch) {
                    loop.EndBatch();
                    fields.EndBatch();
                }
                ASSERT_EQ(fields.RowCount(), loop.RowCount()) << what;
                for (int row = 0; row < loop.RowCount(); ++row) {
                    EXPECT_EQ(fields.Cell(row, 0), loop.Cell(row, 0)) << what << " row " << row;
                    EXPECT_EQ(fields.Cell(row, 1), loop.Cell(row, 1)) << what << " row " << row;
                }
                EXPECT_EQ(fieldsLog.log, loopLog.log) << what;
            }
        }
    }
}

// Names lent by the folder row mixed with names from elsewhere, large enough that copying them moves
// the buffer the lent ones point into, and a second cell from elsewhere: every row gets its texts.
TEST_F(RowsTest, BulkAppendOfLentAndOutsideTextsInABatch) {
    addFolder("Tools", "a.jsx<>b.scpt<>");
    rows.Publish();
    const std::string big(256 * 1024, 'x'), other = "Elsewhere";
    std::string_view list = rows.Cell(0, 1);
    std::vector<std::string_view> names = {list.substr(0, 5), big, list.substr(7, 6), big, rows.Cell(0, 0)};
    rows.BeginBatch(0);
    EXPECT_EQ(rows.AppendChildren(0, names, other), 5);
    rows.EndBatch();
    EXPECT_EQ(column(0), (Cells{"Tools", "a.jsx", big, "b.scpt", big, "Tools"}));
    EXPECT_EQ(column(1), (Cells{"a.jsx<>b.scpt<>", other, other, other, other, other}));
    closeFromTheBottom(0, 5);
    EXPECT_EQ(column(0), Cells{"Tools"});
    EXPECT_LT(rows.TextCapacity(), big.size()) << "the copies are given back";
}

TEST_F(RowsTest, SharedTextsSurviveTheFolderRowChangingAndTheBufferBeingCompacted) {
    std::string names;
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        expected.push_back("child " + std::to_string(i) + " of a rather long folder");
        names += expected.back() + ",";
    }
    addFolder("Folder", names);
    rows.AppendTop("after", false);
    std::vector<std::string_view> views;
    std::string_view list = rows.Cell(0, 1);
    for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string_view::npos;
         start = comma + 1)
        views.push_back(list.substr(start, comma - start));
    openBulk(0, views);

    // The folder row gets other texts; its child rows keep theirs. Dropping many rows then makes the
    // buffer compact itself, which must keep every remaining text.
    rows.SetCell(0, 1, "replaced");
    rows.SetCell(0, 0, "Renamed");
    for (int k = 0; k < 2000; ++k)
        rows.RemoveRow(1);
    EXPECT_EQ(rows.RowCount(), 1 + 1000 + 1);
    EXPECT_EQ(rows.Cell(1, 0), expected[2000]);
    EXPECT_EQ(rows.Cell(1000, 0), expected[2999]);
    EXPECT_EQ(rows.Cell(1000, 1), "Folder");
    EXPECT_EQ(rows.Cell(0, 0), "Renamed");
    EXPECT_EQ(rows.Cell(1001, 0), "after");
    EXPECT_LT(rows.TextCapacity(), 200u * 1024);
}

TEST_F(RowsTest, OpeningAndClosingManyTimesLeavesTheRowsAndTheMemoryAsBefore) {
    std::string list;
    for (int i = 0; i < 20000; ++i)
        list += "script " + std::to_string(i) + ".jsx,";
    addFolder("Big", list);
    rows.AppendTop("", false);
    rows.Publish();
    const Cells before = column(0);
    const std::size_t textBefore = rows.TextCapacity();
    for (int round = 0; round < 3; ++round) {
        // Copies made by the caller, as a handler that splits a copy of the list would pass them.
        std::string copy(rows.Cell(0, 1));
        std::vector<std::string_view> names;
        for (std::size_t start = 0, comma; (comma = copy.find(',', start)) != std::string::npos;
             start = comma + 1)
            names.push_back(std::string_view(copy).substr(start, comma - start));
        openBulk(0, names);
        EXPECT_EQ(rows.RowCount(), 2 + 20000);
        EXPECT_EQ(rows.Cell(20000, 0), "script 19999.jsx");
        closeFromTheBottom(0, 20000);
        EXPECT_EQ(column(0), before);
    }
    // Copied texts are given back once the rows holding them are gone.
    EXPECT_LE(rows.TextCapacity(), 2 * textBefore + 64 * 1024);
}

TEST_F(RowsTest, TextsThatAreTheListsOwnCellsAreCopiedSafely) {
    rows.AppendTop("first", false);
    for (int i = 0; i < 2000; ++i) // grows the buffer many times over, moving it
        rows.AppendTop(rows.Cell(rows.RowCount() - 1, 0), false);
    EXPECT_EQ(rows.Cell(2000, 0), "first");
    int folder = addFolder("F", "x");
    rows.BeginBatch(rows.Locate(folder).top);
    // Texts of other rows, not the folder's: they are copied, not shared.
    std::vector<std::string_view> names = {rows.Cell(0, 0), rows.Cell(1, 0)};
    rows.AppendChildren(rows.Locate(folder).top, names, rows.Cell(2, 0));
    rows.EndBatch();
    EXPECT_EQ(rows.Cell(folder + 1, 0), "first");
    EXPECT_EQ(rows.Cell(folder + 2, 1), "first");
}

} // namespace
} // namespace fw
