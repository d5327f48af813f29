// The palette's life under the runtime: the system's quit request at any moment closes it once, and
// nothing runs after Close that could undo it (no second palette, no helper, no message).
#include "framework/Application.h"
#include "tests/support/Palette.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// Counts the palette's Close events.
int* CountCloses(Window1& w) {
    static int closes;
    closes = 0;
    w.CloseEvent = [close = w.CloseEvent] {
        ++closes;
        close();
    };
    return &closes;
}

// The settings file's lines, each without its "\n".
std::vector<std::string> SettingsLines(const PaletteFixture& fixture) {
    std::vector<std::string> lines;
    std::string text = ReadFile(fixture.settingsPath());
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST(Lifetime, QuitWithTheFolderDialogUpClosesOnceAndOpensNoSecondPalette) {
    PaletteFixture fixture;
    TempDir before, chosen;
    before.file("a.jsx");
    chosen.file("b.jsx");
    Window1& w = fixture.open();
    w.gMyScriptFolder = fw::GetFolderItem(before.path());
    int* closes = CountCloses(w);
    fixture.world.answers["frontAppli"] = "Illustrator";
    fixture.world.duringModal = [&] { fixture.systemQuit(); };
    fixture.world.chooseFolder = [&] { return fw::GetFolderItem(chosen.path()); }; // chosen as the quit came
    fixture.clearJournal();

    w.BevelButton1->Push();

    EXPECT_EQ(*closes, 1);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"acctivemyapp",
                                        "dialog スクリプトフォルダ指定 | 選択 | "
                                        "スクリプトフォルダを選択してください。 | palette hidden"}));
    EXPECT_EQ(fixture.runtime->palette, &w);
    EXPECT_EQ(fixture.runtime->OpenWindows().size(), 0u);
    ASSERT_EQ(SettingsLines(fixture).size(), 5u);
    EXPECT_EQ(SettingsLines(fixture)[4], before.path()) << "the folder of before the dialog is kept";
    EXPECT_EQ(fixture.runtime->RunLoop(), 0);
}

TEST(Lifetime, QuitWithTheStartUpMessageUpClosesWithoutAnotherCall) {
    PaletteFixture fixture; // no script folder: the start-up says there is nothing to list
    fixture.world.duringModal = [&] { fixture.systemQuit(); };
    Window1& w = fixture.open();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_FALSE(w.NativeWindow()->isVisible()) << "a palette closed during Open is not shown after it";
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"getAiVer", "acctivemyapp",
                                        "msgbox スクリプトファイルが読み込めませんでした。"}));
    EXPECT_EQ(SettingsLines(fixture).size(), 5u);
    EXPECT_EQ(fixture.runtime->RunLoop(), 0);
}

TEST(Lifetime, AQuitRequestedDuringStartUpIsHandledBeforeTheLoopRuns) {
    PaletteFixture fixture;
    fixture.volume.file("a.jsx");
    // The request arrives while the version is asked (the signal is pending; the loop has not run).
    fixture.world.duringScript = [&](std::string_view name) {
        if (name == "getAiVer")
            fixture.world.quitPending = true;
    };
    Window1& w = fixture.open();
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(fixture.world.journal, std::vector<std::string>{"getAiVer"}) << "nothing more is asked";
    int* closes = CountCloses(w);

    EXPECT_EQ(fixture.runtime->RunLoop(), 0);
    EXPECT_EQ(*closes, 1);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(SettingsLines(fixture).size(), 5u);
}

TEST(Lifetime, ModalWindowsAreGivenThePaletteAsParent) {
    PaletteFixture fixture;
    Window1& w = fixture.open(); // nothing to list: one message
    fixture.world.hostRunning = false;
    w.BevelButton1->Push();                      // the dialog, then "start the host"
    ASSERT_EQ(fixture.world.parents.size(), 3u); // nothing to list, the dialog, start the host
    for (fw::Window* parent : fixture.world.parents)
        EXPECT_EQ(parent, &w);
}

TEST(Lifetime, EachRuntimeStartsAfreshAndLeavesNothingBehind) {
    PaletteFixture fixture;
    Window1& first = fixture.open();
    first.Close();
    fixture.restart();
    EXPECT_EQ(fixture.runtime->palette, nullptr);
    EXPECT_FALSE(fixture.runtime->Quitting());
    Window1& second = fixture.open();
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(second.GetMenuBar(), MenuBar1::Accessor());
    EXPECT_EQ(fixture.runtime->menuBar, MenuBar1::Accessor());
}

TEST(Diagnostics, TheToolkitsLinesCarryTheProgramsPrefixAndTheSystemsTextsStayEnglish) {
    int argc = 1;
    char name[] = "korvane";
    char* argv[] = {name, nullptr};
    std::string err;
    {
        fw::Application application(argc, argv); // the test's toolkit stays; the handler comes
        testing::internal::CaptureStderr();
        qWarning("a warning of the toolkit's");
        QMessageLogger(nullptr, 0, nullptr, "qt.qpa.xcb").warning("The X11 connection broke");
        err = testing::internal::GetCapturedStderr();
    }
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(err, "korvane: a warning of the toolkit's\nkorvane: qt.qpa.xcb: The X11 connection broke\n");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
}

// The toolkit's texts are Japanese, but the system's error texts it puts in its own warnings (e.g.
// "inotify_add_watch(...) failed: (Permission denied)") reach standard error only, and stay English.
TEST(Diagnostics, TheToolkitsErrorTextsStayEnglishUnderItsJapaneseTexts) {
    int argc = 1;
    char name[] = "korvane";
    char* argv[] = {name, nullptr};
    {
        fw::Application application(argc, argv);
        ASSERT_TRUE(application.UseToolkitLanguage("ja"));
        EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"))
            << "the toolkit's buttons are Japanese";
        for (int error : {EACCES, ENOENT, ENOSPC, EMFILE})
            EXPECT_EQ(qt_error_string(error).toStdString(), std::strerror(error)) << error;
    }
    qInstallMessageHandler(nullptr);
}

} // namespace
} // namespace korvane::test
