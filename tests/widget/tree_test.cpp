// The script tree and script launching in the palette.
#include "framework/ListboxModel.h"
#include "framework/ListboxView.h"
#include "tests/support/Palette.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::test {
namespace {

// One list row as the test sees it: name is column 0, the shown text, and data is column 1. Folder
// rows keep their child list there, child rows their parent's name, and blank rows keep nothing.
// The defaulted == lets EXPECT_EQ compare whole vectors of rows.
struct Row {
    std::string name;
    std::string data;
    bool operator==(const Row&) const = default;
};
using Rows = std::vector<Row>;

// Lets gtest print a mismatched row as [name | data] instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << '[' << row.name << " | " << row.data << ']';
}

// Reads cells 0 and 1 of every row. Column 1 is read even when the list reports a single column,
// because the expected rows show it still carries data.
Rows RowsOf(fw::Listbox& list) {
    Rows rows;
    for (int row = 0; row < list.ListCount(); ++row)
        rows.push_back({list.Cell(row, 0), list.Cell(row, 1)});
    return rows;
}

// A palette listing a script folder made by `make`.
class TreeTest : public ::testing::Test {
protected:
    // Builds the script folder before writing the pref, whose fifth line is that folder's path,
    // because the palette reads the folder when it opens. The journal is cleared after opening so
    // each test sees only the host calls its own steps cause.
    Window1& openWith(const std::function<void(TempDir&)>& make) {
        make(scripts);
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + scripts.path() + "\n");
        Window1& w = fixture.open();
        fixture.clearJournal();
        return w;
    }
    // Selects the row and then calls the handler directly, without going through the view; the
    // mouse path is tested separately below.
    void doubleClick(Window1& w, int row) {
        w.LB1->SetListIndex(row);
        w.LB1_DoubleClick();
    }
    // Sorted by name with letter case ignored, this gives the top rows c.js, Tools and a closing
    // blank row.
    static void Example(TempDir& dir) {
        dir.file("Tools/a.jsx");
        dir.file("Tools/b.scpt");
        dir.file("c.js");
    }

    PaletteFixture fixture;
    TempDir scripts;
};

// Tools' data lists each child followed by "<>". Opening it inserts one row per child plus a blank
// row, each carrying "Tools" as data. Closing removes exactly those rows, and three more
// open/close rounds must leave the rows unchanged.
TEST_F(TreeTest, TheExampleFolderRowByRow) {
    Window1& w = openWith(Example);
    fw::Listbox& list = *w.LB1;
    // Entries come by name, letter case ignored: c.js before Tools.
    const Rows filled{{"c.js", ""}, {"Tools", "a.jsx<>b.scpt<>"}, {"", ""}};
    EXPECT_EQ(RowsOf(list), filled);
    EXPECT_EQ(list.ColumnCount(), 1);
    EXPECT_FALSE(list.Expanded(1));

    list.SetExpanded(1, true);
    EXPECT_EQ(RowsOf(list), (Rows{{"c.js", ""},
                                  {"Tools", "a.jsx<>b.scpt<>"},
                                  {"a.jsx", "Tools"},
                                  {"b.scpt", "Tools"},
                                  {"", "Tools"},
                                  {"", ""}}));
    list.SetExpanded(1, false);
    EXPECT_EQ(RowsOf(list), filled);
    for (int i = 0; i < 3; ++i) {
        list.SetExpanded(1, true);
        list.SetExpanded(1, false);
    }
    EXPECT_EQ(RowsOf(list), filled);
    EXPECT_TRUE(fixture.world.journal.empty()); // opening and closing run nothing
}

// Child rows come from the list stored in the folder row when the palette opened, so a folder
// deleted afterwards still opens with its old children.
TEST_F(TreeTest, OpeningAndClosingNeverReadTheFolderAgain) {
    Window1& w = openWith(Example);
    std::filesystem::remove_all(scripts / "Tools");
    w.LB1->SetExpanded(1, true);
    EXPECT_EQ(w.LB1->Cell(2, 0), "a.jsx");
    EXPECT_EQ(w.LB1->Cell(3, 0), "b.scpt");
}

// Empty gets empty data and cannot open. A name starting with a dot is left out at the top level
// but kept inside Outer. Inner, a nested folder, shows as a child row and its file deep.jsx never
// appears.
TEST_F(TreeTest, EmptyFoldersArePlainRowsAndNestedFoldersChildRows) {
    Window1& w = openWith([](TempDir& dir) {
        dir.folder("Empty");
        dir.file("Outer/Inner/deep.jsx");
        dir.file(".hidden.jsx");
        dir.file("Outer/.dot.jsx");
    });
    fw::Listbox& list = *w.LB1;
    EXPECT_EQ(RowsOf(list), (Rows{{"Empty", ""}, {"Outer", ".dot.jsx<>Inner<>"}, {"", ""}}));
    list.SetExpanded(0, true);
    EXPECT_FALSE(list.Expanded(0));
    list.SetExpanded(1, true);
    EXPECT_EQ(RowsOf(list), (Rows{{"Empty", ""},
                                  {"Outer", ".dot.jsx<>Inner<>"},
                                  {".dot.jsx", "Outer"},
                                  {"Inner", "Outer"},
                                  {"", "Outer"},
                                  {"", ""}}));
    list.SetExpanded(3, true); // a child row never opens
    EXPECT_EQ(list.ListCount(), 6);
}

// Names holding the scan's own separators are split as if the scan had written them, so rows and
// child lists differ from the files on disk.
TEST_F(TreeTest, MarkersInNamesActAsTheScansOwn) {
    Window1& w = openWith([](TempDir& dir) {
        dir.file("a<@>b");       // a folder row "a" whose child list is "b"
        dir.file("F/m<@>n.jsx"); // a second "<@>" cuts F's child list after "m"
        dir.file("F/z.jsx");
        dir.file("G/p<>q.jsx"); // one child, two child rows
    });
    fw::Listbox& list = *w.LB1;
    EXPECT_EQ(RowsOf(list), (Rows{{"a", "b"}, {"F", "m"}, {"G", "p<>q.jsx<>"}, {"", ""}}));
    // Opening G (row 2) adds p, q.jsx and a blank row as rows 3, 4 and 5.
    list.SetExpanded(2, true);
    EXPECT_EQ(list.Cell(3, 0), "p");
    EXPECT_EQ(list.Cell(4, 0), "q.jsx");
    EXPECT_EQ(list.Cell(5, 0), "");
    list.SetExpanded(2, false);
    list.SetExpanded(1, true);
    EXPECT_EQ(RowsOf(list)[2], (Row{"m", "F"}));
    // The five rows are a, F, its only child m, the blank row below m, and the final blank row.
    EXPECT_EQ(list.ListCount(), 5);
    list.SetExpanded(1, false);
    list.SetExpanded(0, true);
    EXPECT_EQ(RowsOf(list)[1], (Row{"b", "a"}));
    doubleClick(w, 1); // below "a" there is no "b"
    // A missing file is reported in three host steps: activate, show the not-found message, then
    // the apple event.
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"acctivemyapp", "msgbox bが見つかりません",
                                                               "appleevent misc actv ART5"}));
}

// A double-click on a folder row opens it instead of running anything. On a child row the path
// handed over is the script folder, then the parent name from column 1, then the shown name. A
// top-level row uses the script folder and its own name.
TEST_F(TreeTest, ADoubleClickOnAChildRowHandsTheHostItsAbsolutePath) {
    Window1& w = openWith(Example);
    doubleClick(w, 1); // opens Tools; nothing runs
    EXPECT_TRUE(w.LB1->Expanded(1));
    EXPECT_TRUE(fixture.world.journal.empty());
    doubleClick(w, 2);
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"gojs " + scripts / "Tools/a.jsx"}));
    fixture.clearJournal();
    doubleClick(w, 3);
    doubleClick(w, 0);
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"goas " + scripts / "Tools/b.scpt", "gojs " + scripts / "c.js"}));
}

// Clicks once, then double-clicks at the row's centre on the viewport, so the event travels the
// view's own path to the handler.
TEST_F(TreeTest, TheViewsOwnDoubleClickReachesTheHandler) {
    Window1& w = openWith(Example);
    fw::ListboxView* view = w.LB1->View();
    QRect rect = view->visualRect(w.LB1->Model().IndexOfRow(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"gojs " + scripts / "c.js"}));
}

// Right, middle and back double-clicks must neither run c.js nor open Tools; only the closing left
// double-click on Tools opens it.
TEST_F(TreeTest, OnlyThePrimaryButtonsDoubleClickRunsOrOpens) {
    Window1& w = openWith(Example);
    fw::ListboxView* view = w.LB1->View();
    for (int row : {0, 1}) { // c.js, then the folder row Tools
        QRect rect = view->visualRect(w.LB1->Model().IndexOfRow(row));
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::BackButton}) {
            QTest::mouseClick(view->viewport(), button, {}, rect.center());
            QTest::mouseDClick(view->viewport(), button, {}, rect.center());
        }
        EXPECT_TRUE(fixture.world.journal.empty()) << row << ": " << fixture.world.journal.front();
        EXPECT_FALSE(w.LB1->Expanded(1));
    }
    QRect tools = view->visualRect(w.LB1->Model().IndexOfRow(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tools.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, tools.center());
    EXPECT_TRUE(w.LB1->Expanded(1));
}

// The case table shows the rules. The extension is matched with case ignored, and "js" with no dot
// still runs as JavaScript. A trailing dot or a last extension of .bak runs nothing, and .app is
// launched to the front.
TEST_F(TreeTest, TheExtensionOfTheShownNameChoosesTheAction) {
    const char* names[] = {"Run.SCPT",   "x.Js",     "js",         "notes.",
                           "a.scpt.bak", "Tool.app", "readme.txt", "y.JSX"};
    Window1& w = openWith([&](TempDir& dir) {
        for (const char* name : names)
            dir.file(name);
    });
    struct Case {
        const char* name;
        std::string expected; // "" for nothing
    } cases[] = {
        {"Run.SCPT", "goas " + scripts / "Run.SCPT"},
        {"x.Js", "gojs " + scripts / "x.Js"},
        {"js", "gojs " + scripts / "js"},
        {"notes.", ""},
        {"a.scpt.bak", ""},
        {"Tool.app", "launch " + scripts / "Tool.app" + " front"},
        {"readme.txt", ""},
        {"y.JSX", "gojs " + scripts / "y.JSX"},
    };
    for (const Case& c : cases) {
        int row = 0;
        // Finds each name's row by its shown text; the assert stops the test if a file was not
        // listed.
        while (row < w.LB1->ListCount() && w.LB1->Cell(row, 0) != c.name)
            ++row;
        ASSERT_LT(row, w.LB1->ListCount()) << c.name;
        fixture.clearJournal();
        doubleClick(w, row);
        EXPECT_EQ(fixture.world.journal,
                  c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected})
            << c.name;
    }
}

// The blank row at the end, the blank row closing Tools' children, and no selection (index -1) all
// leave the journal empty.
TEST_F(TreeTest, BlankRowsAndNoSelectionDoNothing) {
    Window1& w = openWith(Example);
    doubleClick(w, 2); // the blank row at the end
    w.LB1->SetExpanded(1, true);
    doubleClick(w, 4); // the blank row below Tools
    w.LB1->SetListIndex(-1);
    w.LB1_DoubleClick();
    EXPECT_TRUE(fixture.world.journal.empty());
}

// The second double-click closes Tools, returning the list to its three rows without running
// anything.
TEST_F(TreeTest, ADoubleClickThatClosesAFolderDoesNothingMore) {
    Window1& w = openWith(Example);
    doubleClick(w, 1);
    doubleClick(w, 1);
    EXPECT_FALSE(w.LB1->Expanded(1));
    EXPECT_EQ(w.LB1->ListCount(), 3);
    EXPECT_TRUE(fixture.world.journal.empty());
}

// Each click on a deleted file brings its own report, here c.js and then a.jsx, whose parent is
// opened first.
TEST_F(TreeTest, ARowWhoseFileIsGoneIsReported) {
    Window1& w = openWith(Example);
    std::filesystem::remove(scripts / "c.js");
    std::filesystem::remove(scripts / "Tools/a.jsx");
    doubleClick(w, 0);
    w.LB1->SetExpanded(1, true);
    doubleClick(w, 2);
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"acctivemyapp", "msgbox c.jsが見つかりません",
                                        "appleevent misc actv ART5", "acctivemyapp",
                                        "msgbox a.jsxが見つかりません", "appleevent misc actv ART5"}));
}

// The cell gives back the name's bytes unchanged, the display role still yields non-empty text,
// and the path handed to the host keeps the original bytes.
TEST_F(TreeTest, NamesThatAreNotUtf8StillRun) {
    const std::string name = "bad\xff\xfe.jsx";
    Window1& w = openWith([&](TempDir& dir) { dir.file(name); });
    EXPECT_EQ(w.LB1->Cell(0, 0), name);
    EXPECT_FALSE(w.LB1->Model().data(w.LB1->Model().IndexOfRow(0), Qt::DisplayRole).toString().isEmpty());
    doubleClick(w, 0);
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"gojs " + scripts / name}));
}

// Covers a pref naming a folder that holds only a hidden file, and no pref at all. Both give an
// empty two-column list and the same report, and only the second leaves gMyScriptFolder null.
TEST_F(TreeTest, NothingToListIsReportedAndLeavesTheListEmpty) {
    for (bool withFolder : {true, false}) {
        PaletteFixture palette;
        TempDir empty;
        empty.file(".hidden");
        if (withFolder)
            palette.config.file("korvane.pref", "100\n60\n180\n420\n" + empty.path() + "\n");
        palette.world.answers["getAiVer"] = "15.0.0"; // no default folder
        Window1& w = palette.open();
        EXPECT_EQ(w.LB1->ListCount(), 0);
        EXPECT_EQ(w.LB1->ColumnCount(), 2);
        EXPECT_EQ(palette.world.journal,
                  (std::vector<std::string>{"getAiVer", "acctivemyapp",
                                            "msgbox スクリプトファイルが読み込めませんでした。",
                                            "appleevent misc actv ART5"}));
        EXPECT_EQ(w.gMyScriptFolder == nullptr, !withFolder);
        // The button still works: a folder chosen now fills the list.
        palette.world.chooseFolder = [&] {
            fixture.volume.file("Picked/p.jsx");
            return fw::GetFolderItem(fixture.volume / "Picked");
        };
        w.BevelButton1->Push();
        EXPECT_EQ(w.LB1->Cell(0, 0), "p.jsx");
    }
}

// While it lives, this thread's file permissions hold for it even as root: the capabilities that
// override them are dropped from its effective set, and given back at the end.
class PermissionsApply {
public:
    // If capget fails nothing is changed and m_dropped stays false, so the destructor does
    // nothing. Both capabilities sit below bit 32, so only the first data word is edited. Only the
    // effective set is cleared, while the permitted set keeps them so they can be restored.
    PermissionsApply() {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    // Writes the saved sets back, and only when the drop succeeded.
    ~PermissionsApply() {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // Copying is deleted so one drop is never restored twice.
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

private:
    // Version 3 takes two data words; a pid of 0 names the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

// Standard error is captured only around opening, where the locked folder is scanned. Permissions
// are restored right after capture, before any check runs.
TEST_F(TreeTest, AFolderThatCannotBeReadIsAPlainRowAndNamedOnStandardError) {
    PermissionsApply permissions;
    std::string locked;
    testing::internal::CaptureStderr();
    Window1& w = openWith([&](TempDir& dir) {
        dir.file("Open/a.jsx");
        locked = dir.folder("Locked");
        dir.file("Locked/secret.jsx");
        ::chmod(locked.c_str(), 0);
    });
    std::string err = testing::internal::GetCapturedStderr();
    ::chmod(locked.c_str(), 0700);
    // The rows are those of an empty folder, as before; the reason goes to standard error.
    EXPECT_EQ(RowsOf(*w.LB1), (Rows{{"Locked", ""}, {"Open", "a.jsx<>"}, {"", ""}}));
    EXPECT_NE(err.find("korvane: cannot read the folder " + locked + ": Permission denied"),
              std::string::npos)
        << err;
    // Exactly one line: the locked folder is named once, and the readable folder adds nothing.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

} // namespace
} // namespace korvane::test
