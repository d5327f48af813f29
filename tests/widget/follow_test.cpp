// The list following its script folder: rebuilt on a change as a fresh fill would be, with the open
// folder rows, the selection and the row in view kept, one rebuild per burst, one message when there
// is nothing left to list, and only the folders the list shows watched.
#include "framework/ListboxModel.h"
#include "framework/ListboxView.h"
#include "tests/support/Palette.h"

#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using Names = std::vector<std::string>;

Names NamesOf(fw::Listbox& list) {
    Names names;
    for (int row = 0; row < list.ListCount(); ++row)
        names.push_back(list.Cell(row, 0));
    return names;
}

class FollowTest : public ::testing::Test {
protected:
    Window1& open(const std::vector<std::string>& files) {
        for (const std::string& file : files)
            scripts.file(file);
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + scripts.path() + "\n");
        Window1& w = fixture.open();
        fixture.clearJournal();
        // Count the rebuilds the watcher asks for.
        auto changed = w.FolderWatcher1->Changed;
        w.FolderWatcher1->Changed = [this, changed] {
            ++rebuilds;
            changed();
        };
        return w;
    }
    // Lets the event loop run until the watcher has reported what is waiting, or 5 s have passed.
    bool settle(Window1& w) {
        bool noticed = QTest::qWaitFor([&] { return w.FolderWatcher1->Pending(); }, 5000);
        bool reported = QTest::qWaitFor([&] { return !w.FolderWatcher1->Pending(); }, 5000);
        return noticed && reported;
    }

    PaletteFixture fixture;
    TempDir scripts;
    int rebuilds = 0;
};

TEST_F(FollowTest, AnAddedFileShowsWithTheOpenFolderStillOpenAndTheSelectionKept) {
    Window1& w = open({"Tools/a.jsx", "Tools/b.scpt", "c.js", "d.jsx"});
    fw::Listbox& list = *w.LB1;
    ASSERT_EQ(NamesOf(list), (Names{"c.js", "d.jsx", "Tools", ""}));
    list.SetExpanded(2, true);
    list.SetListIndex(4); // b.scpt in Tools
    scripts.file("Tools/ab.jsx");
    scripts.file("b.jsx");
    ASSERT_TRUE(settle(w));

    EXPECT_EQ(NamesOf(list), (Names{"b.jsx", "c.js", "d.jsx", "Tools", "a.jsx", "ab.jsx", "b.scpt", "", ""}));
    EXPECT_TRUE(list.Expanded(3));
    EXPECT_TRUE(list.View()->isExpanded(list.Model().IndexOfRow(3))) << "the view shows it open too";
    EXPECT_EQ(list.Cell(3, 1), "a.jsx<>ab.jsx<>b.scpt<>"); // the child list of a fresh scan
    EXPECT_EQ(list.Cell(6, 1), "Tools");
    EXPECT_EQ(list.ListIndex(), 6);
    EXPECT_EQ(list.ColumnCount(), 1);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(fixture.world.journal.empty()); // no message, no helper
}

TEST_F(FollowTest, RemovalsAndRenamesShowAndASelectionWhoseRowWentIsDropped) {
    Window1& w = open({"Tools/a.jsx", "Other/o.jsx", "c.js", "d.jsx"});
    fw::Listbox& list = *w.LB1;
    list.SetExpanded(2, true); // Other
    list.SetListIndex(0);      // c.js
    std::filesystem::rename(scripts / "Tools", scripts / "Kit");
    std::filesystem::remove(scripts / "c.js");
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(NamesOf(list), (Names{"d.jsx", "Kit", "Other", "o.jsx", "", ""}));
    EXPECT_EQ(list.ListIndex(), -1);

    // A change inside a listed folder is seen too, and the renamed folder is watched under its new name.
    scripts.file("Kit/k.jsx");
    ASSERT_TRUE(settle(w));
    list.SetExpanded(1, true);
    EXPECT_EQ(NamesOf(list), (Names{"d.jsx", "Kit", "a.jsx", "k.jsx", "", "Other", "o.jsx", "", ""}));
}

// A change replaces only the rows of the entries that changed: the view keeps every other row as
// it was (a persistent index survives only rows that were not taken away and put back).
TEST_F(FollowTest, RowsWhoseEntriesDidNotChangeAreLeftAlone) {
    Window1& w = open({"a.jsx", "Tools/t.jsx", "Zeta/z.jsx", "zz.jsx"});
    fw::Listbox& list = *w.LB1;
    ASSERT_EQ(NamesOf(list), (Names{"a.jsx", "Tools", "Zeta", "zz.jsx", ""}));
    list.SetExpanded(2, true); // Zeta
    list.SetListIndex(3);      // z.jsx, inside Zeta
    fw::ListboxModel& model = list.Model();
    QPersistentModelIndex zeta(model.IndexOfRow(2)), z(model.IndexOfRow(3)), zz(model.IndexOfRow(5));
    QPersistentModelIndex tools(model.IndexOfRow(1));

    scripts.file("m.jsx");       // a new top-level row between a.jsx and Tools
    scripts.file("Tools/u.jsx"); // Tools' child list changes: its row is replaced
    ASSERT_TRUE(settle(w));

    EXPECT_EQ(NamesOf(list), (Names{"a.jsx", "m.jsx", "Tools", "Zeta", "z.jsx", "", "zz.jsx", ""}));
    EXPECT_EQ(list.Cell(2, 1), "t.jsx<>u.jsx<>");
    for (const QPersistentModelIndex* kept : {&zeta, &z, &zz})
        EXPECT_TRUE(kept->isValid());
    EXPECT_EQ(zz.data().toString(), "zz.jsx");
    EXPECT_EQ(model.RowOfIndex(z), 4);
    EXPECT_FALSE(tools.isValid()) << "the changed row was replaced";
    EXPECT_EQ(list.ListIndex(), 4) << "the selection moved with its row";
    EXPECT_EQ(rebuilds, 1);
}

// Whatever changed, the rows are those a fresh fill would make, with the same folders open.
TEST_F(FollowTest, AfterEachChangeTheRowsAreThoseOfAFreshFill) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> change;
        const char* before = nullptr; // a file there from the start
    };
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"a script added", [](const TempDir& d) { d.file("m.jsx"); }},
        {"a script removed", [](const TempDir& d) { fs::remove(d / "b.jsx"); }},
        {"a script renamed", [](const TempDir& d) { fs::rename(d / "b.jsx", d / "z.jsx"); }},
        {"a folder with scripts added", [](const TempDir& d) { d.file("New/n.jsx"); }},
        {"an empty folder added", [](const TempDir& d) { d.folder("Empty"); }},
        {"the open folder removed", [](const TempDir& d) { fs::remove_all(d / "Open"); }},
        {"a script added in the open folder", [](const TempDir& d) { d.file("Open/o2.jsx"); }},
        {"the closed folder emptied", [](const TempDir& d) { fs::remove(d / "Shut/s.jsx"); }},
        {"a hidden file added", [](const TempDir& d) { d.file(".hidden"); }},
        {"several at once, before and after each other",
         [](const TempDir& d) {
             d.file("0.jsx");
             d.file("B.jsx"); // beside b.jsx, which goes
             fs::remove(d / "b.jsx");
             d.file("c.jsx");
             d.file("Open/o3.jsx");
             d.file("zz.jsx");
         }},
        {"a name that holds a marker added", [](const TempDir& d) { d.file("k<@>x"); }},
        {"a script beside a name that holds a marker", [](const TempDir& d) { d.file("j"); }, "j<@>y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteFixture fixture;
        TempDir dir;
        for (const char* file : {"a.jsx", "b.jsx", "Open/o.jsx", "Shut/s.jsx", "y.jsx"})
            dir.file(file);
        if (c.before != nullptr)
            dir.file(c.before);
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + dir.path() + "\n");
        Window1& w = fixture.open();
        fw::Listbox& list = *w.LB1;
        auto openTheOpenFolder = [](fw::Listbox& rows) {
            for (int row = 0; row < rows.ListCount(); ++row) {
                if (rows.Cell(row, 0) == "Open")
                    rows.SetExpanded(row, true);
            }
        };
        openTheOpenFolder(list);
        c.change(dir);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.FolderWatcher1->Pending(); }, 5000) || c.what[2] == 'h');
        w.FolderWatcher1->Flush();

        // The fresh fill: a second palette's rows on the same folder, its Open folder opened.
        std::vector<std::pair<std::string, std::string>> now, fresh;
        for (int row = 0; row < list.ListCount(); ++row)
            now.emplace_back(list.Cell(row, 0), list.Cell(row, 1));
        fixture.restart();
        Window1& again = fixture.open();
        openTheOpenFolder(*again.LB1);
        for (int row = 0; row < again.LB1->ListCount(); ++row)
            fresh.emplace_back(again.LB1->Cell(row, 0), again.LB1->Cell(row, 1));
        EXPECT_EQ(now, fresh);
    }
}

TEST_F(FollowTest, ABurstOfAThousandFilesIsOneRebuild) {
    Window1& w = open({"a.jsx"});
    // Made without the event loop running, as an unzip outpaces it.
    for (int i = 0; i < 1000; ++i)
        scripts.file("burst/" + std::to_string(i) + ".jsx");
    for (int i = 0; i < 1000; ++i)
        scripts.file(std::to_string(i) + ".jsx");
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(w.LB1->ListCount(), 1000 + 3);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(FollowTest, TheFirstRowInViewStaysInView) {
    std::vector<std::string> files;
    for (int i = 100; i < 300; ++i)
        files.push_back("f" + std::to_string(i) + ".jsx");
    Window1& w = open(files);
    fw::Listbox& list = *w.LB1;
    list.SetTopRow(100);
    ASSERT_EQ(list.TopRow(), 100);
    scripts.file("a-new-first.jsx"); // above the row in view
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(list.Cell(0, 0), "a-new-first.jsx");
    EXPECT_EQ(list.TopRow(), 101);
    EXPECT_EQ(list.Cell(list.TopRow(), 0), "f200.jsx");
}

// However the folder comes to have nothing to list, the message comes once, and later changes that
// still leave nothing to list say nothing more.
TEST_F(FollowTest, NothingLeftToListIsSaidOnce) {
    const std::string kNothing = "msgbox スクリプトファイルが読み込めませんでした。";
    struct Case {
        const char* what;
        std::function<void(TempDir&)> empty;
    } cases[] = {
        {"the folder removed", [](TempDir& d) { std::filesystem::remove_all(d.path()); }},
        {"its entries removed",
         [](TempDir& d) {
             std::filesystem::remove_all(d / "Tools");
             std::filesystem::remove(d / "a.jsx");
         }},
        {"only hidden entries left",
         [](TempDir& d) {
             std::filesystem::rename(d / "Tools", d / ".Tools");
             std::filesystem::rename(d / "a.jsx", d / ".a.jsx");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteFixture palette;
        TempDir folder;
        folder.file("Tools/t.jsx");
        folder.file("a.jsx");
        palette.config.file("korvane.pref", "100\n60\n180\n420\n" + folder.path() + "\n");
        Window1& w = palette.open();
        w.LB1->SetExpanded(0, true);
        palette.clearJournal();
        c.empty(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.LB1->ListCount() == 0; }, 5000));
        EXPECT_EQ(palette.world.journal,
                  (std::vector<std::string>{"acctivemyapp", kNothing.c_str(), "appleevent misc actv ART5"}));
        // More changes with still nothing to list: no second message.
        std::filesystem::create_directories(folder.path());
        folder.file(".later");
        QTest::qWait(400);
        w.FolderWatcher1->Flush();
        w.ReloadLB1(false);
        EXPECT_EQ(std::count(palette.world.journal.begin(), palette.world.journal.end(), kNothing), 1);
        // Something to list again: a rebuild shows it, without a message.
        folder.file("back.jsx");
        w.ReloadLB1(false);
        EXPECT_EQ(NamesOf(*w.LB1), (Names{"back.jsx", ""}));
        EXPECT_EQ(std::count(palette.world.journal.begin(), palette.world.journal.end(), kNothing), 1);
        w.Close();
    }
}

// The script folder is followed by its path: gone (deleted, a folder above it deleted, renamed away)
// its rows go with one message, and back again (made again, renamed back) it is listed without
// 再読み込み. Standard error says what is wrong once, and not that a limit was reached.
TEST(FollowPath, TheScriptFolderGoneAndBackIsListedAgainWithoutReadingAgain) {
    namespace fs = std::filesystem;
    const std::string kNothing = "msgbox スクリプトファイルが読み込めませんでした。";
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> away;
        std::function<void(const std::string& folder)> back;
        Names after; // with b.jsx made once it is back
    };
    const auto parent = [](const std::string& folder) { return fs::path(folder).parent_path(); };
    const Case cases[] = {
        {"deleted and made again",
         [](const std::string& f) { fs::remove_all(f); },
         [](const std::string& f) { fs::create_directories(f); },
         {"b.jsx", ""}},
        {"the folder above deleted and made again",
         [&](const std::string& f) { fs::remove_all(parent(f)); },
         [](const std::string& f) { fs::create_directories(f); },
         {"b.jsx", ""}},
        {"renamed away and back",
         [](const std::string& f) { fs::rename(f, f + ".away"); },
         [](const std::string& f) { fs::rename(f + ".away", f); },
         {"a.jsx", "b.jsx", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteFixture palette;
        TempDir base;
        const std::string folder = base / "set/scripts";
        base.file("set/scripts/a.jsx");
        palette.config.file("korvane.pref", "100\n60\n180\n420\n" + folder + "\n");
        testing::internal::CaptureStderr();
        Window1& w = palette.open();
        palette.clearJournal();
        c.away(folder);
        const bool emptied = QTest::qWaitFor([&] { return w.LB1->ListCount() == 0; }, 5000);
        c.back(folder);
        std::ofstream(folder + "/b.jsx") << "";
        const bool listed = QTest::qWaitFor([&] { return NamesOf(*w.LB1) == c.after; }, 5000);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(emptied) << "its rows stayed";
        EXPECT_EQ(palette.world.journal,
                  (std::vector<std::string>{"acctivemyapp", kNothing.c_str(), "appleevent misc actv ART5"}));
        EXPECT_TRUE(listed) << "not followed again";
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("korvane: cannot follow changes in the script folder " + folder +
                           ": No such file or directory"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("limit"), std::string::npos) << err;
        // Followed as before: one more file shows.
        std::ofstream(folder + "/c.jsx") << "";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w.LB1->ListCount() == static_cast<int>(c.after.size()) + 1; }, 5000));
        w.Close();
    }
}

// A folder emptied or gone while another application is in front pulls nothing forward: its message
// waits for the palette to show, comes then once, and is dropped when the folder has something to
// list again by then.
TEST(FollowHidden, AMessageFromTheFolderWaitsUntilThePaletteShows) {
    namespace fs = std::filesystem;
    const std::string kNothing = "msgbox スクリプトファイルが読み込めませんでした。";
    const Names kTold{"frontAppli", "acctivemyapp", kNothing, "appleevent misc actv ART5"};
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> away;
        std::function<void(const std::string& folder)> back; // none: still nothing to list when shown
        Names whenShown;
    };
    const Case cases[] = {
        {"its scripts removed", [](const std::string& f) { fs::remove(f + "/a.jsx"); }, nullptr, kTold},
        {"the folder removed", [](const std::string& f) { fs::remove_all(f); }, nullptr, kTold},
        {"the folder removed, then made again with a script",
         [](const std::string& f) { fs::remove_all(f); },
         [](const std::string& f) {
             fs::create_directories(f);
             std::ofstream(f + "/b.jsx") << "";
         },
         {"frontAppli"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteFixture palette;
        TempDir base;
        const std::string folder = base / "scripts";
        base.file("scripts/a.jsx");
        palette.config.file("korvane.pref", "100\n60\n180\n420\n" + folder + "\n");
        Window1& w = palette.open();
        palette.world.answers["frontAppli"] = "Finder";
        palette.world.frontChanged();
        ASSERT_FALSE(w.Visible());
        palette.clearJournal();

        c.away(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.LB1->ListCount() == 0; }, 5000));
        QTest::qWait(200);
        EXPECT_EQ(palette.world.journal, Names{}) << "the palette or the host was brought forward";
        if (c.back) {
            c.back(folder);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.LB1->ListCount() > 0; }, 5000));
        }

        palette.world.answers["frontAppli"] = "Illustrator";
        palette.world.frontChanged();
        EXPECT_TRUE(w.Visible());
        EXPECT_EQ(palette.world.journal, c.whenShown);
        palette.clearJournal();
        palette.world.frontChanged();
        EXPECT_EQ(palette.world.journal, Names{"frontAppli"}) << "said once";
        w.Close();
    }
}

// A folder whose path is not UTF-8 is followed by its bytes.
TEST_F(FollowTest, AFolderWhosePathIsNotUtf8IsFollowed) {
    Window1& w = open({"a.jsx"});
    const std::string odd = scripts / "b\xe4"
                                      "d";
    std::filesystem::create_directory(odd);
    std::ofstream(odd + "/x.jsx") << "";
    fixture.world.chooseFolder = [&] { return fw::GetFolderItem(odd); };
    w.BevelButton1->Push();
    ASSERT_EQ(NamesOf(*w.LB1), (Names{"x.jsx", ""}));
    std::ofstream(odd + "/later.jsx") << "";
    std::filesystem::create_directory(odd + "/\xff\xfe");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.LB1->ListCount() == 4; }, 5000));
    EXPECT_EQ(NamesOf(*w.LB1), (Names{"later.jsx", "x.jsx", "\xff\xfe", ""}));
}

TEST_F(FollowTest, OnlyTheScriptFolderAndTheFoldersItListsAreWatched) {
    Window1& w = open({"Tools/Deep/x.jsx", "Empty/.keep", ".hidden/h.jsx", "a.jsx"});
    std::filesystem::create_directory(scripts / "Bare");
    w.ReloadLB1(true);
    EXPECT_EQ(w.FolderWatcher1->Watched(),
              (Names{scripts.path(), scripts / "Bare", scripts / "Empty", scripts / "Tools"}));

    // Another folder chosen: the watch moves with it.
    TempDir second;
    second.file("Set/s.jsx");
    fixture.world.chooseFolder = [&] { return fw::GetFolderItem(second.path()); };
    w.BevelButton1->Push();
    EXPECT_EQ(w.FolderWatcher1->Watched(), (Names{second.path(), second / "Set"}));
    scripts.file("ignored.jsx");
    QTest::qWait(100);
    EXPECT_FALSE(w.FolderWatcher1->Pending());
}

TEST_F(FollowTest, AChangeWhileAMessageIsUpWaitsUntilItHasGone) {
    Window1& w = open({"a.jsx"});
    int rowsDuringMessage = -1;
    fixture.world.duringModal = [&] {
        scripts.file("b.jsx");
        QTest::qWait(800); // the watcher's time comes and goes while the box is up
        rowsDuringMessage = w.LB1->ListCount();
    };
    w.my_msgbox("message");
    fixture.world.duringModal = nullptr;
    EXPECT_EQ(rowsDuringMessage, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.LB1->ListCount() == 3; }, 5000));
}

// A change seen between the two clicks of a double-click waits for the second: the double-click
// runs the row the first click was on, and the list follows the folder right after.
TEST_F(FollowTest, AChangeBetweenTheClicksOfADoubleClickWaitsForTheSecond) {
    Window1& w = open({"m.jsx", "n.jsx"});
    fw::Listbox& list = *w.LB1;
    fw::ListboxView* view = list.View();
    const QPoint at = view->visualRect(list.Model().IndexOfRow(1)).center(); // n.jsx
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    scripts.file("a.jsx"); // comes first: every row moves down by one
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.FolderWatcher1->Pending(); }, 5000));
    w.FolderWatcher1->Flush();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);

    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"gojs " + (scripts / "n.jsx")}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return NamesOf(list) == Names{"a.jsx", "m.jsx", "n.jsx", ""};
        },
        5000))
        << "the list did not follow the folder after the double-click";
}

} // namespace
} // namespace korvane::test
