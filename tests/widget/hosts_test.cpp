// Scripts that run in another host (Inkscape): one run at a time in the order asked, what the user is
// told for each way a run can end, the offer to stop a long run, the palette shown with that host in
// front and the front given back to it after a message; and the first-start script folder.
#include "tests/support/Palette.h"

#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using Status = bridge::RunOutcome::Status;

// A palette on a folder of a.py, b.py, c.jsx and d.scm, the journal cleared.
struct HostPalette {
    PaletteFixture fixture;
    TempDir scripts;
    Window1* w = nullptr;

    HostPalette() {
        scripts.file("a.py");
        scripts.file("b.py");
        scripts.file("c.jsx");
        scripts.file("d.scm");
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + scripts.path() + "\n");
        w = &fixture.open();
        fixture.clearJournal();
    }
    void doubleClick(int row) {
        w->LB1->SetListIndex(row);
        w->LB1_DoubleClick();
    }
    std::vector<std::string>& journal() { return fixture.world.journal; }
};

TEST(HostRuns, OneAtATimeInTheOrderAsked) {
    HostPalette p;
    p.doubleClick(0);
    p.doubleClick(1);
    p.doubleClick(0);
    EXPECT_EQ(p.journal(), std::vector<std::string>{"inkscape run " + (p.scripts / "a.py")});
    EndHostRun(p.fixture.world, {Status::Ran, {}});
    EndHostRun(p.fixture.world, {Status::Failed, "ValueError: x"});
    EndHostRun(p.fixture.world, {Status::Ran, {}});
    const std::vector<std::string> expected = {
        "inkscape run " + (p.scripts / "a.py"),
        "inkscape run " + (p.scripts / "b.py"),
        "acctivemyapp",
        "msgbox スクリプトを実行できませんでした: b.py\nValueError: x",
        "inkscape forward",
        "inkscape run " + (p.scripts / "a.py"),
    };
    EXPECT_EQ(p.journal(), expected);
    EXPECT_TRUE(p.fixture.world.hostRuns.empty());
}

TEST(HostRuns, EachEndIsToldAndWhatBlocksTheHostDropsTheRunsWaitingForIt) {
    struct Case {
        const char* what;
        bridge::RunOutcome outcome;
        std::vector<std::string> told;
        bool nextRuns;
    } cases[] = {
        {"ran", {Status::Ran, {}}, {}, true},
        {"script failed",
         {Status::Failed, "line 1\nAbort: no selection"},
         {"acctivemyapp", "msgbox スクリプトを実行できませんでした: a.py\nline 1\nAbort: no selection",
          "inkscape forward"},
         true},
        {"not running",
         {Status::NotRunning, {}},
         {"acctivemyapp", "msgbox Inkscapeを起動してください。"},
         false},
        {"needs a restart",
         {Status::NeedsRestart, {}},
         {"acctivemyapp",
          "msgbox Inkscapeを一度終了して、起動し直してください。\nKorvaneのスクリプトを実行する拡張機能は、"
          "Inkscapeの起動時に読み込まれます。",
          "inkscape forward"},
         false},
        {"no document",
         {Status::NoDocument, {}},
         {"acctivemyapp", "msgbox Inkscapeで書類を開いてから、もう一度実行してください。",
          "inkscape forward"},
         false},
        {"not ready",
         {Status::NotReady, "no runtime folder"},
         {"acctivemyapp",
          "msgbox スクリプトを実行できませんでした: "
          "a.py\nInkscapeでスクリプトを実行する準備ができませんでした。\n"
          "no runtime folder",
          "inkscape forward"},
         false},
        // What the bus says is named in Japanese first; its own English text follows on a line of its own.
        {"the host left during the run",
         {Status::HostQuit, {}},
         {"acctivemyapp", "msgbox スクリプトを実行できませんでした: a.py\nInkscapeが終了しました。",
          "inkscape forward"},
         false},
        {"a bus error",
         {Status::BusError, "Message recipient disconnected from message bus without replying"},
         {"acctivemyapp",
          "msgbox スクリプトを実行できませんでした: a.py\nInkscapeとの通信に失敗しました。\n"
          "Message recipient disconnected from message bus without replying",
          "inkscape forward"},
         false},
        {"no answer",
         {Status::NoAnswer, {}},
         {"acctivemyapp",
          "msgbox スクリプトを実行できませんでした: a.py\nInkscapeから応答がありませんでした。",
          "inkscape forward"},
         false},
        {"unfinished",
         {Status::Unfinished, {}},
         {"acctivemyapp",
          "msgbox スクリプトを実行できませんでした: a.py\nInkscapeがスクリプトを最後まで実行しませんでした。",
          "inkscape forward"},
         false},
        {"no request",
         {Status::NoRequest, "No space left on device"},
         {"acctivemyapp",
          "msgbox スクリプトを実行できませんでした: a.py\n実行の依頼を書けませんでした。\nNo space left on "
          "device",
          "inkscape forward"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostPalette p;
        p.doubleClick(0);
        p.doubleClick(1);
        EndHostRun(p.fixture.world, c.outcome);
        std::vector<std::string> expected{"inkscape run " + (p.scripts / "a.py")};
        expected.insert(expected.end(), c.told.begin(), c.told.end());
        if (c.nextRuns) {
            expected.push_back("inkscape run " + (p.scripts / "b.py"));
        } else {
            // The message says that the run waiting for the host goes too.
            auto message = std::find_if(expected.begin(), expected.end(),
                                        [](const std::string& line) { return line.starts_with("msgbox "); });
            ASSERT_NE(message, expected.end());
            *message += "\n待っていたスクリプト1件も実行されませんでした。";
        }
        EXPECT_EQ(p.journal(), expected);
        EXPECT_EQ(p.fixture.world.hostRuns.size(), c.nextRuns ? 1u : 0u);
    }
}

TEST(HostRuns, EachHostHasItsOwnTurnAndWhatBlocksOneDropsOnlyItsOwnRuns) {
    HostPalette p;
    const std::string a = p.scripts / "a.py", d = p.scripts / "d.scm";
    p.doubleClick(0); // a.py: Inkscape, in flight
    p.doubleClick(3); // d.scm: GIMP does not wait for Inkscape
    p.doubleClick(2); // c.jsx: the helper scripts' host does not either
    p.doubleClick(1); // b.py waits for Inkscape
    p.doubleClick(3); // d.scm again waits for GIMP
    EXPECT_EQ(p.journal(), (std::vector<std::string>{"inkscape run " + a, "gimp run " + d,
                                                     "gojs " + (p.scripts / "c.jsx")}));
    // Inkscape went away: its waiting run goes with one message; GIMP's waiting run goes on.
    p.fixture.clearJournal();
    EndHostRun(p.fixture.world, {Status::NotRunning, {}}, "inkscape");
    EXPECT_EQ(p.journal(),
              (std::vector<std::string>{
                  "acctivemyapp",
                  "msgbox Inkscapeを起動してください。\n待っていたスクリプト1件も実行されませんでした。"}));
    p.fixture.clearJournal();
    EndHostRun(p.fixture.world, {Status::Ran, {}}, "gimp");
    EXPECT_EQ(p.journal(), std::vector<std::string>{"gimp run " + d});
    EndHostRun(p.fixture.world, {Status::Ran, {}}, "gimp");
    EXPECT_TRUE(p.fixture.world.hostRuns.empty()) << "b.py ran after its host was found gone";
}

TEST(HostRuns, AMessageAboutARunGivesTheFrontBackToTheHostThatRanIt) {
    HostPalette p;
    p.fixture.world.frontAnswers = {"Inkscape"};
    p.w->Timer1_Action();
    p.doubleClick(3);
    p.fixture.clearJournal();
    EndHostRun(p.fixture.world, {Status::Failed, "Error: eval: unbound variable: foo"});
    EXPECT_EQ(p.journal(),
              (std::vector<std::string>{
                  "acctivemyapp",
                  "msgbox スクリプトを実行できませんでした: d.scm\nError: eval: unbound variable: foo",
                  "gimp forward"}));
}

TEST(HostRuns, ALongRunCanBeStoppedOrWaitedFor) {
    HostPalette p;
    p.w->LongRunMs = 20;
    p.doubleClick(0);
    p.doubleClick(1);
    const std::string offer =
        "aside 「a.py」はまだ実行中です。\n停止すると、Inkscapeの書類は実行前のままになり、"
        "待っているスクリプトも実行されません。 | 停止 待つ";
    auto offered = [&] { return std::count(p.journal().begin(), p.journal().end(), offer); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered() == 1; }, 2000));

    // Waiting: the offer comes again after as long again.
    p.fixture.world.asideChosen(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered() == 2; }, 2000));

    // Stopping: the host ends the run, and the run waiting for it is not made.
    p.fixture.world.asideChosen(0);
    EXPECT_EQ(p.journal().back(), "inkscape stop");
    EXPECT_EQ(std::count(p.journal().begin(), p.journal().end(), "inkscape stop"), 1);
    EXPECT_TRUE(p.fixture.world.hostRuns.empty());
    QTest::qWait(60);
    EXPECT_EQ(offered(), 2) << "an offer for a run that has ended";
}

// A stop drops the runs that waited when it was asked, as its box says; a run asked while the host
// is still ending the stopped one waits for it and then runs.
TEST(HostRuns, ARunAskedWhileAStopIsUnderWayRunsAfterIt) {
    HostPalette p;
    p.w->LongRunMs = 20;
    p.fixture.world.stopEndsAtOnce = false;
    p.doubleClick(0);
    p.doubleClick(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.fixture.world.asideChosen != nullptr; }, 2000));
    p.fixture.world.asideChosen(0);
    p.doubleClick(0); // asked after 停止, before the host has ended the run
    p.fixture.clearJournal();
    EndHostRun(p.fixture.world, {Status::Stopped, {}});
    EXPECT_EQ(p.journal(), std::vector<std::string>{"inkscape run " + (p.scripts / "a.py")});
}

TEST(HostRuns, ARunThatEndsWhileTheStopOfferIsUpTakesTheOfferAway) {
    HostPalette p;
    p.w->LongRunMs = 20;
    p.doubleClick(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.fixture.world.asideChosen != nullptr; }, 2000));
    EndHostRun(p.fixture.world, {Status::Ran, {}});
    EXPECT_NE(std::find(p.journal().begin(), p.journal().end(), "aside closed"), p.journal().end());
    EXPECT_EQ(p.fixture.world.asideChosen, nullptr);
}

TEST(HostRuns, ThePaletteShowsWithTheHostInFrontAndGivesTheFrontBackToIt) {
    HostPalette p;
    for (const char* front : {"Inkscape", "org.inkscape.Inkscape", "inkscape"}) {
        SCOPED_TRACE(front);
        p.fixture.world.frontAnswers = {"Finder", front};
        p.w->Timer1_Action();
        EXPECT_FALSE(p.w->Visible());
        p.w->Timer1_Action();
        EXPECT_TRUE(p.w->Visible());
    }
    // A message while Inkscape was the host in front last gives the front back to Inkscape, with no
    // call for the other host to be started.
    std::filesystem::remove(p.scripts / "c.jsx");
    p.fixture.clearJournal();
    p.doubleClick(2);
    const std::vector<std::string> expected = {"acctivemyapp", "msgbox c.jsxが見つかりません",
                                               "inkscape forward"};
    EXPECT_EQ(p.journal(), expected);

    // Once the helper scripts' host is in front again, messages activate it as before.
    p.fixture.world.frontAnswers = {"Illustrator"};
    p.w->Timer1_Action();
    p.fixture.clearJournal();
    p.doubleClick(2);
    EXPECT_EQ(p.journal().back(), "appleevent misc actv ART5");
}

TEST(FirstStart, WithoutAFolderFromTheHostTheDataFolderGetsOneWithExamples) {
    PaletteFixture fixture; // no settings file; the host tells no version
    fixture.useDataFolder();
    Window1& w = fixture.open();
    const std::string folder = fixture.data / "korvane/scripts";
    ASSERT_TRUE(w.gMyScriptFolder);
    EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(), folder);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/円を描く.py"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/こんにちは.jsx"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/色を反転.scm"));
    EXPECT_EQ(w.LB1->Cell(0, 0), "こんにちは.jsx");
    EXPECT_EQ(w.LB1->Cell(1, 0), "円を描く.py");
    EXPECT_EQ(w.LB1->Cell(2, 0), "色を反転.scm");
    w.Close();

    // A folder that is there is the user's: nothing is added, nothing replaced.
    std::filesystem::remove(folder + "/円を描く.py");
    fixture.restart();
    Window1& again = fixture.open();
    EXPECT_FALSE(std::filesystem::exists(folder + "/円を描く.py"));
    EXPECT_EQ(again.LB1->Cell(0, 0), "こんにちは.jsx");
    again.Close();
}

// Something that is no folder where the first-start folder goes: the user is told, once, nothing is
// listed, and no path is stored for the next start.
TEST(FirstStart, WhatIsNoFolderInItsPlaceIsNeverTheScriptFolder) {
    struct Case {
        const char* what;
        std::function<void(TempDir&)> make;
    } cases[] = {
        {"a file", [](TempDir& data) { data.file("korvane/scripts", "not a folder"); }},
        {"a link that leads nowhere",
         [](TempDir& data) {
             data.folder("korvane");
             std::filesystem::create_symlink(data / "gone", data / "korvane/scripts");
         }},
        {"a file in the way of its parent", [](TempDir& data) { data.file("korvane", "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaletteFixture fixture;
        fixture.useDataFolder();
        c.make(fixture.data);
        Window1& w = fixture.open();
        EXPECT_FALSE(w.gMyScriptFolder);
        const std::string expected =
            "msgbox スクリプトフォルダ" + (fixture.data / "korvane/scripts") +
            "を用意できませんでした。「スクリプトフォルダ選択」でフォルダを選んでください。";
        EXPECT_EQ(std::count_if(fixture.world.journal.begin(), fixture.world.journal.end(),
                                [&](const std::string& line) { return line.starts_with(expected); }),
                  1);
        w.Close();
        std::ifstream settings(fixture.settingsPath());
        std::string line, fifth;
        for (int i = 0; i < 5 && std::getline(settings, line); ++i)
            fifth = i == 4 ? line : fifth;
        EXPECT_EQ(fifth, "");
    }
}

TEST(FirstStart, TheHostsOwnFolderAndAStoredFolderComeFirst) {
    PaletteFixture fixture;
    fixture.useDataFolder();
    fixture.world.answers["getAiVer"] = "14.0.0";
    Window1& w = fixture.open();
    EXPECT_NE(w.gMyScriptFolder->AbsolutePath().find("Adobe Illustrator CS4"), std::string::npos);
    w.Close();
    TempDir stored;
    fixture.world.answers["getAiVer"] = "";
    fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + stored.path() + "\n");
    fixture.restart();
    Window1& again = fixture.open();
    EXPECT_EQ(again.gMyScriptFolder->AbsolutePath(), stored.path());
    again.Close();
    EXPECT_FALSE(std::filesystem::exists(fixture.data / "korvane"));
}

} // namespace
} // namespace korvane::test
