// The palette's bounds and folder across runs: read at Open, written at Close.
#include "tests/support/Palette.h"

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace korvane::test {
namespace {

// The settings file holds five lines in order: left, top, width, height, then the script folder's
// absolute path. Bounds that fit on the screen and a folder that exists are taken as they are, and
// the folder's one file fills row 0.
TEST(PaletteSettings, OpensWhereTheFileSaysListingItsFolderAndWritesItBack) {
    PaletteFixture fixture;
    TempDir scripts;
    scripts.file("c.js");
    // This is the version answer the fallback tests use, so the folder seen below can only have
    // come from the file's fifth line.
    fixture.world.answers["getAiVer"] = "14.0.0";
    fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + scripts.path() + "\n");
    Window1& w = fixture.open();
    EXPECT_EQ(w.Left(), 100);
    EXPECT_EQ(w.Top(), 60);
    EXPECT_EQ(w.Width(), 180);
    EXPECT_EQ(w.Height(), 420);
    ASSERT_NE(w.gMyScriptFolder, nullptr);
    EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(), scripts.path());
    EXPECT_EQ(w.LB1->Cell(0, 0), "c.js");
    EXPECT_EQ(&Window1::Accessor(), &w); // the bounds went to this palette, not to a second one
    w.Close();
    // Nothing changed while the palette was open, so Close must write exactly what was read,
    // including the newline after the folder line.
    EXPECT_EQ(ReadFile(fixture.settingsPath()), "100\n60\n180\n420\n" + scripts.path() + "\n");
}

TEST(PaletteSettings, AnEmptyOrUnresolvableFolderLineKeepsTheDefaultFolder) {
    // Each folder line gets a fresh fixture. An empty line, a relative path and an absolute path
    // whose parent is missing must all give way to the default folder for version 14.0.0.
    for (std::string line : {"", "relative/path", "/no/such/parent/folder"}) {
        PaletteFixture fixture;
        // The default folder is created in the fake volume and holds one file, so row 0 shows
        // which folder was listed.
        std::string defaultFolder =
            fixture.volume.folder("Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized");
        fixture.volume.file(
            "Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized/default.jsx");
        fixture.world.answers["getAiVer"] = "14.0.0";
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + line + "\n");
        Window1& w = fixture.open();
        // The width from the bounds lines is still applied, so a rejected folder line does not
        // discard the rest of the file.
        EXPECT_EQ(w.Width(), 180) << line;
        ASSERT_NE(w.gMyScriptFolder, nullptr) << line;
        EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(), defaultFolder) << line;
        EXPECT_EQ(w.LB1->Cell(0, 0), "default.jsx") << line;
    }
}

// Without a settings file the palette opens at its design size of 150 by 200, and the default
// folder is still chosen from the version answer.
TEST(PaletteSettings, NoFileMeansDesignBoundsAndTheDefaultFolderSilently) {
    PaletteFixture fixture;
    fixture.world.answers["getAiVer"] = "10.0.3";
    Window1& w = fixture.open();
    EXPECT_EQ(w.Width(), 150);
    EXPECT_EQ(w.Height(), 200);
    ASSERT_NE(w.gMyScriptFolder, nullptr);
    // For version 10.0.3 the expected default path lies under a folder named after the full
    // version, with Japanese folder names below it.
    EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(),
              fixture.volume / "Applications/Adobe Illustrator 10.0.3/プリセット/スクリプト");
    // The default folder is missing in this volume, so there is nothing to list.
    EXPECT_EQ(fixture.world.journal.at(1), "acctivemyapp");
    EXPECT_EQ(fixture.world.journal.at(2), "msgbox スクリプトファイルが読み込めませんでした。");
}

// Each axis is corrected on its own, so a rectangle that only hangs off one side keeps its other
// coordinate. Traced: "right edge off" moves left from 900 to 1024 - 200 = 824; "button below"
// moves top from 200 to 384 - 300 = 84; "wholly off" lands at 824, 768 - 400 = 368 on the primary;
// "below the left monitor" keeps left -900 and moves top to 1024 - 400 = 624.
TEST(FitOnScreens, KeepsWhatLiesOnTheScreensAndCorrectsEachAxisOnItsOwn) {
    const fw::Rect primary{0, 0, 1024, 768};
    const fw::Rect leftMonitor{-1280, 0, 1280, 1024};
    const fw::Rect halfScale{0, 0, 512, 384}; // the primary at a scale factor of 2
    struct Case {
        const char* what;
        std::vector<fw::Rect> screens;
        fw::Rect outer;
        fw::Rect expected;
    } cases[] = {
        {"on the primary", {primary}, {100, 100, 200, 400}, {100, 100, 200, 400}},
        {"on a monitor to the left", {primary, leftMonitor}, {-1000, 50, 200, 400}, {-1000, 50, 200, 400}},
        {"across both monitors", {primary, leftMonitor}, {-100, 50, 200, 400}, {-100, 50, 200, 400}},
        {"title bar above the screen", {primary}, {100, -20, 200, 400}, {100, 0, 200, 400}},
        {"left edge off the only screen", {primary}, {-100, 60, 200, 400}, {0, 60, 200, 400}},
        {"right edge off the only screen", {primary}, {900, 60, 200, 400}, {824, 60, 200, 400}},
        {"button below the screen", {halfScale}, {100, 200, 200, 300}, {100, 84, 200, 300}},
        {"taller than the screen", {halfScale}, {100, 150, 200, 440}, {100, 0, 200, 384}},
        {"wholly off every screen", {primary, leftMonitor}, {5000, 5000, 200, 400}, {824, 368, 200, 400}},
        {"below the left monitor", {primary, leftMonitor}, {-900, 1000, 200, 400}, {-900, 624, 200, 400}},
        {"larger than the screen", {primary}, {0, 0, 3000, 3000}, {0, 0, 1024, 768}},
        {"the minimum does not fit: the title bar wins", {{0, 0, 100, 50}}, {0, -10, 80, 80}, {0, 0, 80, 80}},
    };
    for (const Case& c : cases) {
        // A rectangle larger than the screen is cut to 1024 by 768 at the origin. In the last case
        // the screen is only 50 high, yet the expected height stays 80 at top 0, so keeping the
        // top on the screen comes before fitting the bottom.
        fw::Rect fitted = fw::FitOnScreens(c.outer, c.screens, 64, 80);
        EXPECT_EQ(fitted, c.expected) << c.what << ": " << fitted.left << "," << fitted.top << " "
                                      << fitted.width << "x" << fitted.height;
    }
}

// Each case opens a fresh palette on the stored lines. Its outer bounds must then lie wholly
// inside the primary screen's available area, and Close must write back exactly the bounds it
// ended with.
TEST(PaletteSettings, BoundsAreMadeUsable) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The extremes of a 32-bit integer are written as text into the file, to drive the reading and
    // the correction at overflow.
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    constexpr int kMin = std::numeric_limits<std::int32_t>::min();
    // Both markers equal kMin, so a case uses them for any value whose exact result depends on the
    // screen; the checks below then skip that value and leave it to the containment check.
    constexpr int kMoved = kMin;    // placed by the correction
    constexpr int kToScreen = kMin; // shrunk to the screen
    // With four empty lines, left comes out 0 and both sizes rise to 64. In the overflow cases a
    // width or height of kMax is shrunk to the screen, and one of kMin is raised to 64.
    struct Case {
        std::string lines;
        int left, top, width, height;
    } cases[] = {
        {"100\n60\n180\n420\n", 100, 60, 180, 420},     // on the screen: exactly as stored
        {"100\n60\n10\n5\n", 100, 60, 64, 64},          // below the minimum size
        {"-100\n60\n180\n420\n", kMoved, 60, 180, 420}, // left edge off the screen: only left moves
        {"300\n" + std::to_string(screen.bottom() - 100) + "\n180\n420\n", 300, kMoved, 180,
         420},                                                    // button off
        {"-30000\n-30000\n180\n420\n", kMoved, kMoved, 180, 420}, // nowhere
        {"\n\n\n\n", 0, kMoved, 64, 64}, // all missing: the title and menu bar go below the screen's top
        {"0\n" + std::to_string(kMin) + "\n" + std::to_string(kMax) + "\n" + std::to_string(kMax) + "\n", 0,
         kMoved, kToScreen, kToScreen},
        {std::to_string(kMax) + "\n" + std::to_string(kMax) + "\n" + std::to_string(kMin) + "\n" +
             std::to_string(kMin) + "\n",
         kMoved, kMoved, 64, 64},
    };
    for (const Case& c : cases) {
        PaletteFixture fixture;
        fixture.config.file("korvane.pref", c.lines);
        Window1& w = fixture.open();
        if (c.left != kMoved) {
            EXPECT_EQ(w.Left(), c.left) << c.lines;
        }
        if (c.top != kMoved) {
            EXPECT_EQ(w.Top(), c.top) << c.lines;
        }
        if (c.width != kToScreen) {
            EXPECT_EQ(w.Width(), c.width) << c.lines;
        }
        if (c.height != kToScreen) {
            EXPECT_EQ(w.Height(), c.height) << c.lines;
        }
        // Title bar, menu bar, list and button all on the screen.
        fw::Rect outer = w.OuterBounds();
        // Containment is checked against the primary screen's available area read at the start of
        // the test.
        EXPECT_TRUE(screen.contains(QRect(outer.left, outer.top, outer.width, outer.height)))
            << c.lines << " -> " << outer.left << "," << outer.top << " " << outer.width << "x"
            << outer.height;
        // What is written back is read back the same.
        w.Close();
        // The expected text is built from the palette's corrected bounds, not from the case's
        // input, so the corrected values must be the ones saved. The fifth line is expected to be
        // empty in every case.
        std::string saved = ReadFile(fixture.settingsPath());
        EXPECT_EQ(saved, std::to_string(w.Left()) + "\n" + std::to_string(w.Top()) + "\n" +
                             std::to_string(w.Width()) + "\n" + std::to_string(w.Height()) + "\n\n");
    }
}

TEST(PaletteSettings, WithoutAFolderTheFileIsStillWrittenWhole) {
    PaletteFixture fixture;
    // An empty version answer leaves the palette with no script folder at all.
    fixture.world.answers["getAiVer"] = "";
    Window1& w = fixture.open();
    EXPECT_EQ(w.gMyScriptFolder, nullptr);
    // A negative left set after open is saved as it stands.
    w.SetLeft(-300);
    w.SetTop(40);
    w.Close();
    EXPECT_FALSE(w.IsOpen());
    // The width and height are the design 150 by 200. The folder line is written but empty, so the
    // file keeps all five lines.
    EXPECT_EQ(ReadFile(fixture.settingsPath()), "-300\n40\n150\n200\n\n");
}

TEST(PaletteSettings, AnUnwritableFileIsReportedAndThePaletteStillCloses) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    // The blocker is a regular file, so no path below it can be created, whatever the permissions.
    // It is made after open, so reading at open is unaffected.
    fixture.config.file("blocker", "x");
    // gMyPref is where Close writes; it now names a path inside the blocker.
    w.gMyPref = std::make_shared<fw::FolderItem>(fixture.config / "blocker/korvane.pref");
    testing::internal::CaptureStderr();
    w.Close();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_NE(err.find("could not write " + fixture.config / "blocker/korvane.pref"), std::string::npos)
        << err;
    // Exactly one line on standard error: the failure is reported once, and the palette closes
    // regardless.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(PaletteSettings, AStoredFolderPathTooLongForTheSystemIsNamedAndTheDefaultListed) {
    // There are two paths past common file-system limits: 5001 characters in all, and a single
    // name of 300 characters inside a short path. Each must be reported on standard error, and the
    // default folder listed instead.
    for (std::string stored : {"/" + std::string(5000, 'a'), "/tmp/" + std::string(300, 'b') + "/Scripts"}) {
        PaletteFixture fixture;
        std::string defaultFolder =
            fixture.volume.folder("Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized");
        fixture.volume.file(
            "Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized/default.jsx");
        fixture.world.answers["getAiVer"] = "14.0.0";
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + stored + "\n");
        testing::internal::CaptureStderr();
        Window1& w = fixture.open();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("stored script folder cannot be used on this system"), std::string::npos) << err;
        EXPECT_EQ(w.LB1->Cell(0, 0), "default.jsx");
        // Like any stored folder that does not resolve, it gives way to the folder in use at close.
        w.Close();
        // The unusable stored path is not written back; Close saves the default folder that was in
        // use.
        EXPECT_EQ(ReadFile(fixture.settingsPath()), "100\n60\n180\n420\n" + defaultFolder + "\n");
    }
}

TEST(PaletteSettings, AFolderPathWithALineBreakIsSavedAsAnEmptyLineAndNamed) {
    // A folder name holding a line feed or a carriage return cannot be stored on one line, so
    // Close writes an empty folder line and says why on standard error.
    for (const char* name : {"two\nlines", "carriage\rreturn"}) {
        PaletteFixture fixture;
        TempDir scripts;
        std::string folder = scripts.folder(name);
        // A file inside gives the folder something to list.
        scripts.file(std::string(name) + "/a.jsx");
        Window1& w = fixture.open();
        w.gMyScriptFolder = fw::GetFolderItem(folder);
        testing::internal::CaptureStderr();
        w.Close();
        std::string err = testing::internal::GetCapturedStderr();
        std::string saved = ReadFile(fixture.settingsPath());
        // Five line feeds with the last two adjacent means four bounds lines and an empty fifth. A
        // name split over two lines would add a sixth, and a carriage return anywhere would fail
        // the next check.
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 5) << saved;
        EXPECT_EQ(saved.substr(saved.size() - 2), "\n\n") << saved;
        EXPECT_EQ(saved.find('\r'), std::string::npos) << saved;
        EXPECT_NE(err.find("does not fit on one line of the settings file"), std::string::npos) << err;
    }
}

TEST(PaletteSettings, ASettingsFileThatIsNoRegularFileIsNamedAndLeftAlone) {
    PaletteFixture fixture;
    std::string fifo = fixture.config / "fifo";
    // The settings path becomes a symbolic link to a named pipe. Opening a pipe for reading blocks
    // until a writer appears, so the test passes only if open and Close both refuse the target as
    // not a regular file instead of opening it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, fixture.settingsPath());
    testing::internal::CaptureStderr();
    Window1& w = fixture.open(); // would wait for a writer for good
    w.Close();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings not read from " + fixture.settingsPath() + ": not a regular file"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("could not write " + fixture.settingsPath() + ": not a regular file"),
              std::string::npos)
        << err;
    // Both the pipe and the link are left in place, so Close did not replace the link with a new
    // regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(fixture.settingsPath()));
}

TEST(PaletteSettings, ARoundTripPutsThePaletteBackAsItWas) {
    PaletteFixture fixture;
    TempDir chosen;
    chosen.file("Tools/a.jsx");
    {
        Window1& w = fixture.open();
        // Bounds and folder are set by hand before closing, and a new run must open with exactly
        // these values.
        w.SetLeft(321);
        w.SetTop(123);
        w.SetWidth(222);
        w.SetHeight(333);
        w.gMyScriptFolder = fw::GetFolderItem(chosen.path());
        w.Close();
    }
    // restart begins a new run on the same fixture, and the second open is expected to get its
    // state from what the first Close wrote.
    fixture.restart();
    Window1& again = fixture.open();
    EXPECT_EQ(again.Left(), 321);
    EXPECT_EQ(again.Top(), 123);
    EXPECT_EQ(again.Width(), 222);
    EXPECT_EQ(again.Height(), 333);
    ASSERT_NE(again.gMyScriptFolder, nullptr);
    EXPECT_EQ(again.gMyScriptFolder->AbsolutePath(), chosen.path());
    // The chosen folder holds only the subfolder Tools, so Tools is row 0.
    EXPECT_EQ(again.LB1->Cell(0, 0), "Tools");
}

} // namespace
} // namespace korvane::test
