// Keyboard shortcuts of scripts: the dialog that sets them, the keys held only while the host or the
// palette is in front, a press running its script as a double-click would, the rows that show them,
// and the toolkit's dialog itself.
#include "framework/Keys.h"
#include "framework/ListboxModel.h"
#include "framework/ListboxView.h"
#include "tests/support/Modal.h"
#include "tests/support/Palette.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using Choice = fw::ShortcutDialog::Choice;

// Keeps the journal lines that start with prefix, in journal order. rfind from position 0 can only
// match at the very start, so it acts as a starts-with test; an empty prefix keeps every line.
std::vector<std::string> Matching(const std::vector<std::string>& journal, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : journal) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

// A palette listing "c.js" and the folder "Tools" (a.jsx, b.scpt); rows 0 c.js, 1 Tools, and once
// Tools is open, 2 a.jsx and 3 b.scpt.
class ShortcutsTest : public ::testing::Test {
protected:
    // Every test gets the same folder: c.js and Tools holding a.jsx and b.scpt. The shortcuts file
    // is written only for a nonempty argument, so the default means no file at all rather than an
    // empty one.
    Window1& open(const std::string& shortcuts = "") {
        scripts.file("Tools/a.jsx");
        scripts.file("Tools/b.scpt");
        scripts.file("c.js");
        if (!shortcuts.empty())
            fixture.config.file("korvane-shortcuts", shortcuts);
        // The fifth line makes the scripts folder the one listed, so stored shortcuts naming
        // scripts.path() belong to it.
        fixture.config.file("korvane.pref", "100\n60\n150\n200\n" + scripts.path() + "\n");
        Window1& w = fixture.open();
        // Expanding Tools adds rows 2 and 3, which the tests address by number.
        w.LB1->SetExpanded(1, true);
        // Clearing after open leaves the journal with only what each test does itself.
        fixture.clearJournal();
        return w;
    }
    // The new answer takes effect on the next timer tick, so firing the timer applies it at once.
    void front(Window1& w, const std::string& application) {
        fixture.world.answers["frontAppli"] = application;
        w.Timer1->Fire();
    }
    // The dialog answers `result`, after `during` has looked at it.
    void answer(fw::ShortcutDialog::Result result,
                std::function<void(const fw::ShortcutDialog&)> during = nullptr) {
        // The hook captures result and during by value, so it stays valid after answer returns. It
        // runs during first, while the dialog is still up, then hands back result.
        fixture.world.editShortcut = [result, during](const fw::ShortcutDialog& dialog) {
            if (during)
                during(dialog);
            return result;
        };
    }
    std::string file() const { return ReadFile(fixture.config / "korvane-shortcuts"); }
    // One line per shortcut: the keys, the folder and the script's path relative to it, separated
    // by tabs.
    std::string line(const std::string& keys, const std::string& relative) const {
        return keys + "\t" + scripts.path() + "\t" + relative + "\n";
    }

    PaletteFixture fixture;
    TempDir scripts;
};

TEST_F(ShortcutsTest, SettingAShortcutKeepsItShowsItOnTheRowAndHoldsItsKeys) {
    Window1& w = open();
    front(w, "Illustrator");
    fixture.clearJournal();
    // Keys given in lower case are stored and shown as Ctrl+Alt+J. The journal records the
    // dialog's title, prompt, buttons and current keys, "none" here, then the grab, since the host
    // is in front.
    answer({Choice::Set, "ctrl+alt+j"});
    w.SetShortcutForRow(2);

    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{
                  "acctivemyapp",
                  "shortcut dialog ショートカットを設定 | 「a.jsx」を実行するキーの組み合わせを"
                  "押してください。 | 設定 削除 キャンセル | keys none",
                  "grab Ctrl+Alt+J", "appleevent misc actv ART5"}));
    // The dialog's parent is the palette.
    EXPECT_EQ(fixture.world.parents.back(), &w);
    EXPECT_EQ(file(), line("Ctrl+Alt+J", "Tools/a.jsx"));
    EXPECT_EQ(w.LB1->ShortcutShown(2), "Ctrl+Alt+J");
    // Rows 0, 1 and 3 show nothing, as the shortcut belongs to a.jsx alone.
    for (int row : {0, 1, 3})
        EXPECT_EQ(w.LB1->ShortcutShown(row), "") << row;

    // The dialog opened again shows the keys; the same keys again change nothing.
    fixture.clearJournal();
    std::string shown;
    answer({Choice::Set, "Ctrl+Alt+J"}, [&](const fw::ShortcutDialog& d) { shown = d.Keys; });
    w.SetShortcutForRow(2);
    EXPECT_EQ(shown, "Ctrl+Alt+J");
    // There is exactly one grab since the clear: the keys are released while the dialog is up and
    // grabbed once afterwards. The file is unchanged.
    EXPECT_EQ(Matching(fixture.world.journal, "grab"), std::vector<std::string>{"grab Ctrl+Alt+J"});
    EXPECT_EQ(file(), line("Ctrl+Alt+J", "Tools/a.jsx"));
}

TEST_F(ShortcutsTest, TheDialogShowsAConflictAndSettingReplacesTheOtherScriptsShortcut) {
    // c.js already owns F5. The dialog opened for b.scpt must report the conflict whatever the
    // case of the keys, and setting F5 moves it from c.js to b.scpt.
    Window1& w = open("F5\t" + scripts.path() + "\tc.js\n");
    std::map<std::string, std::string> conflicts;
    answer({Choice::Set, "F5"}, [&](const fw::ShortcutDialog& d) {
        for (const char* keys : {"F5", "f5", "F6", "Ctrl+Alt+J"})
            conflicts[keys] = d.ConflictText(keys);
    });
    w.SetShortcutForRow(3); // b.scpt
    // Keys that no script uses, F6 and Ctrl+Alt+J, give empty text.
    EXPECT_EQ(conflicts, (std::map<std::string, std::string>{{"F5", "「c.js」のショートカットを置き換えます"},
                                                             {"f5", "「c.js」のショートカットを置き換えます"},
                                                             {"F6", ""},
                                                             {"Ctrl+Alt+J", ""}}));
    // The file now holds only b.scpt's line. c.js's line is gone, and row 0 shows nothing.
    EXPECT_EQ(file(), line("F5", "Tools/b.scpt"));
    EXPECT_EQ(w.LB1->ShortcutShown(0), "");
    EXPECT_EQ(w.LB1->ShortcutShown(3), "F5");

    // A script's own keys are no conflict.
    answer({}, [&](const fw::ShortcutDialog& d) { conflicts["own"] = d.ConflictText("F5"); });
    w.SetShortcutForRow(3);
    EXPECT_EQ(conflicts["own"], "");
}

TEST_F(ShortcutsTest, ThePalettesOwnKeysAreRefusedInTheDialogAndSkippedInTheFile) {
    testing::internal::CaptureStderr();
    // Ctrl+Q is one of the palette's own keys. Its line in the file is skipped with a message
    // naming the first line, and only the second line's F5 is held.
    Window1& w = open("Ctrl+Q\t" + scripts.path() + "\tc.js\nF5\t" + scripts.path() + "\tTools/a.jsx\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(": line 1 skipped: the keys are the palette's own"), std::string::npos) << err;
    front(w, "Illustrator");
    EXPECT_EQ(fixture.world.heldKeys, std::vector<std::string>{"F5"});

    std::map<std::string, std::string> refusals;
    // RefusalText is asked for each of the palette's keys, written in either case, and for F6,
    // which is free.
    answer({Choice::Set, "Ctrl+Q"}, [&](const fw::ShortcutDialog& d) {
        for (const char* keys : {"Ctrl+Q", "ctrl+o", "Ctrl+Z", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A", "F6"})
            refusals[keys] = d.RefusalText(keys);
    });
    w.SetShortcutForRow(0); // c.js
    for (const char* keys : {"Ctrl+Q", "ctrl+o", "Ctrl+Z", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A"})
        EXPECT_NE(refusals[keys].find("パレット自身のメニューやボタンのキー"), std::string::npos) << keys;
    EXPECT_EQ(refusals["F6"], "");
    // Refused keys that come back all the same set nothing.
    EXPECT_EQ(w.LB1->ShortcutShown(0), "");
    EXPECT_EQ(fixture.world.heldKeys, std::vector<std::string>{"F5"});
}

TEST_F(ShortcutsTest, RemovingGivesTheKeysBackAndCancellingChangesNothing) {
    // c.js owns F5 and a.jsx owns F6; the palette itself being in front is enough for both to be
    // held.
    const std::string stored = "F5\t" + scripts.path() + "\tc.js\nF6\t" + scripts.path() + "\tTools/a.jsx\n";
    Window1& w = open(stored);
    front(w, "Korvane");
    EXPECT_EQ(fixture.world.heldKeys, (std::vector<std::string>{"F5", "F6"}));

    answer({}); // cancel
    w.SetShortcutForRow(0);
    // Cancel leaves the file byte for byte as it was and keeps the same keys held.
    EXPECT_EQ(file(), stored);
    EXPECT_EQ(fixture.world.heldKeys, (std::vector<std::string>{"F5", "F6"}));

    // The journal is cleared after the cancel, so the release count at the end covers only the two
    // Remove dialogs.
    fixture.clearJournal();
    answer({Choice::Remove, ""});
    w.SetShortcutForRow(0);
    EXPECT_EQ(file(), line("F6", "Tools/a.jsx"));
    EXPECT_EQ(w.LB1->ShortcutShown(0), "");
    EXPECT_EQ(fixture.world.heldKeys, std::vector<std::string>{"F6"});

    answer({Choice::Remove, ""});
    w.SetShortcutForRow(2);
    // Removing the last shortcut leaves the file empty.
    EXPECT_EQ(file(), "");
    EXPECT_TRUE(fixture.world.heldKeys.empty());
    // The journal ends with the same entry that ends a set in the first test.
    EXPECT_EQ(fixture.world.journal.back(), "appleevent misc actv ART5");
    EXPECT_EQ(Matching(fixture.world.journal, "release").size(), 2u); // while each dialog is up
}

TEST_F(ShortcutsTest, NoKeysAreHeldWhileTheDialogRecordsThem) {
    // c.js owns F5 and the host is in front, so F5 is held before the dialog opens.
    Window1& w = open("F5\t" + scripts.path() + "\tc.js\n");
    front(w, "Illustrator");
    // The placeholder makes the emptiness check fail if the hook never ran.
    std::vector<std::string> heldDuring{"not asked"};
    bool modal = false;
    answer({Choice::Set, "F7"}, [&](const fw::ShortcutDialog&) {
        heldDuring = fixture.world.heldKeys;
        modal = fixture.runtime->ModalOpen();
    });
    w.SetShortcutForRow(2);
    EXPECT_TRUE(heldDuring.empty());
    EXPECT_TRUE(modal);
    // Afterwards both the old key and the new one are held, F5 first.
    EXPECT_EQ(fixture.world.heldKeys, (std::vector<std::string>{"F5", "F7"}));
}

TEST_F(ShortcutsTest, RowsThatNameNoScriptTakeNoShortcut) {
    Window1& w = open();
    w.LB1->AddRow(""); // a blank row
    int blank = w.LB1->LastIndex();
    // Row 1 is the folder Tools, then a blank row and two indexes outside the list; none of them
    // names a script.
    for (int row : {1, blank, -1, 99}) {
        EXPECT_FALSE(w.RowTakesShortcut(row)) << row;
        w.SetShortcutForRow(row);
    }
    // open cleared the journal, so its staying empty shows that none of these calls opened a
    // dialog or touched the keys.
    EXPECT_TRUE(fixture.world.journal.empty());
    for (int row : {0, 2, 3})
        EXPECT_TRUE(w.RowTakesShortcut(row)) << row;
}

TEST_F(ShortcutsTest, KeysTakenByAnotherProgramAreReportedWhenSetAndTheShortcutIsKept) {
    Window1& w = open();
    // The fake world refuses Ctrl+Alt+Del with a reason. A set with those keys shows a message,
    // writes the reason to standard error, and still stores the shortcut.
    fixture.world.keysRefused["Ctrl+Alt+Del"] = {"Ctrl+Alt+Del", "another program has taken it", true};
    answer({Choice::Set, "Ctrl+Alt+Del"});
    testing::internal::CaptureStderr();
    w.SetShortcutForRow(0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Matching(fixture.world.journal, "msgbox"),
              std::vector<std::string>{
                  "msgbox 「Ctrl+Alt+Del」は他のプログラムが使っているため、いまは使えません。"});
    EXPECT_EQ(file(), line("Ctrl+Alt+Del", "c.js"));
    EXPECT_NE(err.find("the shortcut Ctrl+Alt+Del cannot be used: another program has taken it"),
              std::string::npos)
        << err;

    // Asked again only when the front changes, and said on standard error once.
    testing::internal::CaptureStderr();
    for (const char* application : {"Illustrator", "Korvane", "Finder", "Illustrator"})
        front(w, application);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The journal was not cleared after the set, so these two grab lines are all the grabs since
    // open, across four changes of front.
    EXPECT_EQ(Matching(fixture.world.journal, "grab").size(), 2u);
}

TEST_F(ShortcutsTest, KeysAreHeldOnlyWhileTheHostOrThePaletteIsInFront) {
    // F6 is stored for another folder, so only F5 can ever be held here. The names of the host and
    // the palette match in any case, and an empty name counts as some other application.
    Window1& w = open("F5\t" + scripts.path() +
                      "\tc.js\n"
                      "F6\t/another/folder\tc.js\n");
    struct Case {
        const char* front;
        bool held;
    } cases[] = {
        {"Illustrator", true}, {"Finder", false}, {"KORVANE", true}, {"", false}, {"illustrator", true}};
    for (const Case& c : cases) {
        front(w, c.front);
        EXPECT_EQ(fixture.world.heldKeys,
                  c.held ? std::vector<std::string>{"F5"} : std::vector<std::string>{})
            << c.front;
    }
    // Taken and given back as the front changes, not at every tick.
    EXPECT_EQ(Matching(fixture.world.journal, "grab"), std::vector<std::string>(3, "grab F5"));
    EXPECT_EQ(Matching(fixture.world.journal, "release").size(), 2u);
    // The host again is no change, so there is no fourth grab. The other application then
    // releases, and the empty name adds no release because nothing is held.
    front(w, "Illustrator");
    EXPECT_EQ(Matching(fixture.world.journal, "grab").size(), 3u);
    front(w, "Finder");
    front(w, "");
    EXPECT_EQ(Matching(fixture.world.journal, "release").size(), 3u);
}

// frontAppli gives no answer: the front is unknown, and the keys stay as they were.
class FrontUnknown : public RecordingService {
public:
    using RecordingService::RecordingService;
    bridge::Outcome RunTelling(const bridge::Script& script,
                               const std::vector<bridge::Argument>& arguments) override {
        // Only frontAppli is intercepted, and only while failing is set: it then returns an
        // outcome with its second field true and the others empty. Every other script goes to the
        // recording service.
        if (script.name == "frontAppli" && failing)
            return {{}, true, {}};
        return RecordingService::RunTelling(script, arguments);
    }
    bool failing = false;
};

TEST_F(ShortcutsTest, AnUnknownFrontLeavesTheKeysAsTheyWere) {
    auto service = std::make_unique<FrontUnknown>(fixture.world);
    FrontUnknown& frontUnknown = *service;
    // restart puts the service in place before open, so the palette asks it from the first tick.
    fixture.restart(std::move(service));
    Window1& w = open("F5\t" + scripts.path() + "\tc.js\n");
    // This is checked from both states, keys held with the host in front and released with another
    // application in front; a failed answer must keep either one.
    for (const char* before : {"Illustrator", "Finder"}) {
        frontUnknown.failing = false;
        front(w, before);
        std::vector<std::string> held = fixture.world.heldKeys;
        frontUnknown.failing = true;
        front(w, before);
        EXPECT_EQ(fixture.world.heldKeys, held) << before;
    }
}

TEST_F(ShortcutsTest, APressRunsItsScriptAsADoubleClickWouldAndOnlyWhileHeld) {
    // There are five stored shortcuts: three for existing scripts of two kinds, one for a missing
    // file and one for a file in a missing folder.
    Window1& w = open("F5\t" + scripts.path() +
                      "\tc.js\n"
                      "Ctrl+Alt+J\t" +
                      scripts.path() +
                      "\tTools/a.jsx\n"
                      "Ctrl+Alt+B\t" +
                      scripts.path() +
                      "\tTools/b.scpt\n"
                      "F9\t" +
                      scripts.path() +
                      "\tgone.jsx\n"
                      "F10\t" +
                      scripts.path() + "\tNoFolder/x.jsx\n");
    front(w, "Illustrator");
    fixture.clearJournal();
    struct Case {
        const char* keys;
        std::vector<std::string> journal;
    } cases[] = {
        {"F5", {"gojs " + scripts / "c.js"}},
        {"Ctrl+Alt+J", {"gojs " + scripts / "Tools/a.jsx"}},
        {"Ctrl+Alt+B", {"goas " + scripts / "Tools/b.scpt"}},
        {"F9", {"acctivemyapp", "msgbox gone.jsxが見つかりません", "appleevent misc actv ART5"}},
        {"F10", {"acctivemyapp", "msgbox x.jsxが見つかりません", "appleevent misc actv ART5"}},
        {"F11", {}},
    };
    // F9 and F10 show a not-found message naming only the file name, and F11 has no shortcut and
    // runs nothing. The .js and .jsx scripts go through gojs, and the .scpt through goas.
    for (const Case& c : cases) {
        fixture.clearJournal();
        fixture.world.press(c.keys);
        EXPECT_EQ(fixture.world.journal, c.journal) << c.keys;
    }
    // The same as double-clicking the row.
    fixture.clearJournal();
    // Selecting row 2 and double-clicking it gives the same single entry as pressing Ctrl+Alt+J.
    w.LB1->SetListIndex(2);
    w.LB1_DoubleClick();
    EXPECT_EQ(fixture.world.journal, std::vector<std::string>{"gojs " + scripts / "Tools/a.jsx"});

    // Another application in front: the keys are not the palette's.
    front(w, "Finder");
    fixture.clearJournal();
    fixture.world.press("F5");
    EXPECT_TRUE(fixture.world.journal.empty());

    // A press while a message of the palette is up runs nothing.
    front(w, "Illustrator");
    std::vector<std::string> during;
    // The hook runs while a modal is up and clears itself first, so a later modal cannot re-enter
    // it. F9's not-found message is that modal, and an F5 pressed inside it must add nothing to
    // the journal.
    fixture.world.duringModal = [&] {
        fixture.world.duringModal = nullptr;
        std::size_t before = fixture.world.journal.size();
        fixture.world.press("F5");
        during.assign(fixture.world.journal.begin() + static_cast<long>(before), fixture.world.journal.end());
    };
    fixture.world.press("F9");
    EXPECT_TRUE(during.empty());
}

TEST_F(ShortcutsTest, EachFolderKeepsItsOwnShortcutsAndTheyLastFromRunToRun) {
    TempDir other;
    other.file("d.jsx");
    // The other folder holds only d.jsx. Both folders use F5, and F6 names d.jsx.old, which does
    // not exist yet is still held.
    Window1& w = open("F5\t" + scripts.path() +
                      "\tc.js\n"
                      "F5\t" +
                      other.path() +
                      "\td.jsx\n"
                      "F6\t" +
                      other.path() + "\td.jsx.old\n");
    front(w, "Illustrator");
    fixture.world.chooseFolder = [&] { return fw::GetFolderItem(other.path()); };
    // With chooseFolder answering the other folder, BevelButton1_Action leaves the palette listing
    // it: row 0 is then d.jsx, and that folder's shortcuts are held.
    w.BevelButton1_Action();
    EXPECT_EQ(fixture.world.heldKeys, (std::vector<std::string>{"F5", "F6"}));
    EXPECT_EQ(w.LB1->ShortcutShown(0), "F5");
    fixture.clearJournal();
    fixture.world.press("F5");
    EXPECT_EQ(fixture.world.journal, std::vector<std::string>{"gojs " + other / "d.jsx"});

    // The next run reads them again; the palette closed in the other folder.
    w.Close();
    // Close saved the other folder, so the new run opens there and holds its shortcuts again.
    fixture.restart();
    Window1& again = fixture.open();
    front(again, "Illustrator");
    EXPECT_EQ(fixture.world.heldKeys, (std::vector<std::string>{"F5", "F6"}));
    fixture.clearJournal();
    fixture.world.press("F5");
    EXPECT_EQ(fixture.world.journal, std::vector<std::string>{"gojs " + other / "d.jsx"});
}

TEST_F(ShortcutsTest, DamagedLinesAreSaidOnStandardErrorAndTheRestStillWork) {
    testing::internal::CaptureStderr();
    // The second line has no tab and the third a bad backslash escape. Each is reported with its
    // line in the file, and the first line's F5 still works.
    Window1& w = open("F5\t" + scripts.path() +
                      "\tc.js\n"
                      "no tabs at all\n"
                      "F7\t" +
                      scripts.path() + "\tbad\\escape\n");
    std::string err = testing::internal::GetCapturedStderr();
    const std::string path = fixture.config / "korvane-shortcuts";
    EXPECT_NE(err.find("korvane: " + path + ": line 2 skipped: "), std::string::npos) << err;
    EXPECT_NE(err.find("korvane: " + path + ": line 3 skipped: "), std::string::npos) << err;
    // Exactly two lines on standard error, one per damaged line and nothing for the good one.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    front(w, "Illustrator");
    EXPECT_EQ(fixture.world.heldKeys, std::vector<std::string>{"F5"});
}

TEST_F(ShortcutsTest, TheShortcutIsDrawnAtTheRowsRightEdge) {
    Window1& w = open("Ctrl+Alt+J\t" + scripts.path() + "\tc.js\n");
    fw::ListboxView* view = w.LB1->View();
    // The view is sized to 200 by 200. Row 0's right third must hold dark pixels from its shortcut
    // text, and row 3's right third none.
    view->resize(200, 200);
    // Ink in the right third of a row: the shortcut's text there, nothing in a row without one.
    auto inkAtRight = [&](int row) {
        QRect rect = view->visualRect(w.LB1->Model().IndexOfRow(row));
        QImage image = view->viewport()->grab(rect).toImage();
        // Only pixels darker than mid-gray in the row's right third count, so the script name at
        // the left adds nothing.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = image.width() * 2 / 3; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        return dark;
    };
    EXPECT_GT(inkAtRight(0), 0);
    EXPECT_EQ(inkAtRight(3), 0); // b.scpt
}

TEST_F(ShortcutsTest, AScreenReaderHearsARowsShortcutAndNoHeading) {
    Window1& w = open("Ctrl+Alt+J\t" + scripts.path() + "\tc.js\n");
    // The list's accessible table must give each row's first cell a description equal to that
    // row's shortcut, empty when there is none, and leave the column without a description.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.LB1->View());
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    auto description = [&](int row) {
        QModelIndex index = w.LB1->Model().IndexOfRow(row);
        return table->cellAt(index.row(), 0)->text(QAccessible::Description).toStdString();
    };
    EXPECT_EQ(description(0), "Ctrl+Alt+J"); // c.js
    EXPECT_EQ(description(2), "");           // a.jsx has none
    EXPECT_EQ(table->columnDescription(0).toStdString(), "");
}

// The toolkit's dialog of the platform, driven by key presses as a user would.
class NativeShortcutDialog : public ::testing::Test {
protected:
    // Opens the native platform's dialog with no parent while RunModal calls user on the open
    // QDialog; the platform object lives until the result is back.
    fw::ShortcutDialog::Result run(const fw::ShortcutDialog& request, std::function<void(QDialog&)> user) {
        std::unique_ptr<fw::Platform> platform = fw::MakeNativePlatform();
        return RunModal<fw::ShortcutDialog::Result>([&] { return platform->EditShortcut(nullptr, request); },
                                                    user);
    }
    // Conflict text is given for Ctrl+Alt+K and Ctrl+Q, and refusal text for Ctrl+Q only, so
    // Ctrl+Q carries both and shows which one the dialog prefers.
    static fw::ShortcutDialog Request(std::string keys) {
        fw::ShortcutDialog request;
        request.Title = "ショートカットを設定";
        request.PromptText = "「a.jsx」を実行するキーの組み合わせを押してください。";
        request.SetCaption = "設定";
        request.RemoveCaption = "削除";
        request.CancelCaption = "キャンセル";
        request.Keys = std::move(keys);
        request.ConflictText = [](const std::string& k) {
            return k == "Ctrl+Alt+K" || k == "Ctrl+Q" ? std::string("「b.jsx」のショートカットを置き換えます")
                                                      : std::string();
        };
        request.RefusalText = [](const std::string& k) {
            return k == "Ctrl+Q" ? std::string("「Ctrl+Q」は使えません") : std::string();
        };
        return request;
    }
    // The dialog's parts are found by their object names: keys, set, remove and conflict.
    static QKeySequenceEdit* Editor(QDialog& d) { return d.findChild<QKeySequenceEdit*>("keys"); }
    static QPushButton* Button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }
    static QLabel* Conflict(QDialog& d) { return d.findChild<QLabel*>("conflict"); }
};

TEST_F(NativeShortcutDialog, RecordsOneCombinationShowsAConflictAndSetsWithReturn) {
    std::vector<std::string> seen;
    // With no keys yet, Set and Remove start disabled, and Ctrl+Alt+K shows its conflict text in
    // the conflict label.
    auto result = run(Request(""), [&](QDialog& d) {
        seen.push_back(d.windowTitle().toStdString());
        seen.push_back(Button(d, "set")->isEnabled() ? "set enabled" : "set disabled");
        seen.push_back(Button(d, "remove")->isEnabled() ? "remove enabled" : "remove disabled");
        QTest::keyClick(Editor(d), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        seen.push_back(Conflict(d)->text().toStdString());
        // Another combination replaces it; the editor holds one combination, not a sequence of them.
        Editor(d)->setFocus();
        QTest::keyClick(Editor(d), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        seen.push_back(Editor(d)->keySequence().toString(QKeySequence::PortableText).toStdString());
        seen.push_back(Conflict(d)->isHidden() ? "no conflict" : "conflict shown");
        seen.push_back(d.focusWidget() == Button(d, "set") ? "set has the focus" : "set has no focus");
        // Return on the focused Set button sets Ctrl+Alt+J, read from the editor in portable text.
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ショートカットを設定", "set disabled", "remove disabled",
                                              "「b.jsx」のショートカットを置き換えます", "Ctrl+Alt+J",
                                              "no conflict", "set has the focus"}));
    EXPECT_EQ(result.choice, Choice::Set);
    EXPECT_EQ(result.keys, "Ctrl+Alt+J");
}

TEST_F(NativeShortcutDialog, ARefusedCombinationSaysWhyAndCannotBeSet) {
    std::vector<std::string> seen;
    auto result = run(Request(""), [&](QDialog& d) {
        // Ctrl+Q has both texts, yet the label shows the refusal, so a refusal wins over a
        // conflict.
        QTest::keyClick(Editor(d), Qt::Key_Q, Qt::ControlModifier);
        seen.push_back(Conflict(d)->text().toStdString());
        seen.push_back(Button(d, "set")->isEnabled() ? "set enabled" : "set disabled");
        seen.push_back(d.focusWidget() == Editor(d) ? "the field waits" : "the field has no focus");
        // Clicking the disabled Set button leaves the dialog open, and the result comes back as
        // Cancel.
        Button(d, "set")->click();
        seen.push_back(d.isVisible() ? "still open" : "closed");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"「Ctrl+Q」は使えません", "set disabled", "the field waits",
                                              "still open"}));
    EXPECT_EQ(result.choice, Choice::Cancel);
}

TEST_F(NativeShortcutDialog, APlainDialogThatGrowsToItsTexts) {
    fw::ShortcutDialog request = Request("");
    // The long prompt must wrap with no label cut short or outside the dialog. Ctrl+Alt+K makes
    // the conflict label visible, so it is checked too.
    request.PromptText = "「とても長い名前のスクリプト、説明のための言葉をいくつも重ねたもの.jsx」を実行する"
                         "キーの組み合わせを押してください。";
    std::vector<std::string> cut;
    Qt::WindowFlags flags;
    run(request, [&](QDialog& d) {
        flags = d.windowFlags();
        QTest::keyClick(Editor(d), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // Processing events lets the layout settle after the label appears, before any size is
        // measured.
        QApplication::processEvents();
        // Each label as tall as its wrapped text needs at the width it was given, and within the dialog.
        for (QLabel* label : d.findChildren<QLabel*>()) {
            if (label->isHidden())
                continue;
            QRect inDialog(label->mapTo(&d, QPoint(0, 0)), label->size());
            // A label counts as cut when it is shorter than heightForWidth asks at its current
            // width, or when its rectangle in dialog coordinates leaves the dialog.
            if (label->height() < label->heightForWidth(label->width()) || !d.rect().contains(inDialog))
                cut.push_back(label->text().toStdString());
        }
    });
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)); // so the window manager offers no others
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(NativeShortcutDialog, RemoveIsOfferedForAShortcutAndEscapeCancels) {
    // With F5 already set, the editor shows F5 and Remove is enabled; clicking it answers Remove.
    auto removed = run(Request("F5"), [&](QDialog& d) {
        EXPECT_EQ(Editor(d)->keySequence().toString(QKeySequence::PortableText), "F5");
        ASSERT_TRUE(Button(d, "remove")->isEnabled());
        Button(d, "remove")->click();
    });
    EXPECT_EQ(removed.choice, Choice::Remove);

    // Escape pressed in the editor cancels the dialog rather than being recorded as a combination.
    auto cancelled = run(Request("F5"), [&](QDialog& d) { QTest::keyClick(Editor(d), Qt::Key_Escape); });
    EXPECT_EQ(cancelled.choice, Choice::Cancel);
}

} // namespace
} // namespace korvane::test
