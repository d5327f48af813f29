// The palette's bounds and folder across runs: read at Open, written at Close.
#include "tests/support/Palette.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

TEST(PaletteSettings, OpensWhereTheFileSaysListingItsFolderAndWritesItBack) {
    PaletteFixture fixture;
    TempDir scripts;
    scripts.file("c.js");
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
    EXPECT_EQ(ReadFile(fixture.settingsPath()), "100\n60\n180\n420\n" + scripts.path() + "\n");
}

TEST(PaletteSettings, AnEmptyOrUnresolvableFolderLineKeepsTheDefaultFolder) {
    for (std::string line : {"", "relative/path", "/no/such/parent/folder"}) {
        PaletteFixture fixture;
        std::string defaultFolder =
            fixture.volume.folder("Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized");
        fixture.volume.file(
            "Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized/default.jsx");
        fixture.world.answers["getAiVer"] = "14.0.0";
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + line + "\n");
        Window1& w = fixture.open();
        EXPECT_EQ(w.Width(), 180) << line;
        ASSERT_NE(w.gMyScriptFolder, nullptr) << line;
        EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(), defaultFolder) << line;
        EXPECT_EQ(w.LB1->Cell(0, 0), "default.jsx") << line;
    }
}

TEST(PaletteSettings, NoFileMeansDesignBoundsAndTheDefaultFolderSilently) {
    PaletteFixture fixture;
    fixture.world.answers["getAiVer"] = "10.0.3";
    Window1& w = fixture.open();
    EXPECT_EQ(w.Width(), 150);
    EXPECT_EQ(w.Height(), 200);
    ASSERT_NE(w.gMyScriptFolder, nullptr);
    EXPECT_EQ(w.gMyScriptFolder->AbsolutePath(),
              fixture.volume / "Applications/Adobe Illustrator 10.0.3/プリセット/スクリプト");
    // The default folder is missing in this volume, so there is nothing to list.
    EXPECT_EQ(fixture.world.journal.at(1), "acctivemyapp");
    EXPECT_EQ(fixture.world.journal.at(2), "msgbox スクリプトファイルが読み込めませんでした。");
}

TEST(PaletteSettings, BoundsAreMadeUsable) {
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        std::string lines;
        int left, top, width, height;
    } cases[] = {
        {"100\n60\n10\n5\n", 100, 60, 64, 64},            // below the minimum size
        {"-100\n60\n180\n420\n", -100, 60, 180, 420},     // partly off the screen: kept as stored
        {"-30000\n-30000\n180\n420\n", -1, -1, 180, 420}, // nowhere: onto the primary screen
        {"\n\n\n\n", 0, 0, 64, 64},                       // all missing
    };
    for (const Case& c : cases) {
        PaletteFixture fixture;
        fixture.config.file("korvane.pref", c.lines);
        Window1& w = fixture.open();
        if (c.left != -1) {
            EXPECT_EQ(w.Left(), c.left) << c.lines;
            EXPECT_EQ(w.Top(), c.top) << c.lines;
        } else {
            EXPECT_TRUE(screen.contains(w.Left(), w.Top())) << w.Left() << "," << w.Top();
        }
        EXPECT_EQ(w.Width(), c.width) << c.lines;
        EXPECT_EQ(w.Height(), c.height) << c.lines;
    }
}

TEST(PaletteSettings, WithoutAFolderTheFileIsStillWrittenWhole) {
    PaletteFixture fixture;
    fixture.world.answers["getAiVer"] = "";
    Window1& w = fixture.open();
    EXPECT_EQ(w.gMyScriptFolder, nullptr);
    w.SetLeft(-300);
    w.SetTop(40);
    w.Close();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(ReadFile(fixture.settingsPath()), "-300\n40\n150\n200\n\n");
}

TEST(PaletteSettings, AnUnwritableFileIsReportedAndThePaletteStillCloses) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    fixture.config.file("blocker", "x");
    w.gMyPref = std::make_shared<fw::FolderItem>(fixture.config / "blocker/korvane.pref");
    testing::internal::CaptureStderr();
    w.Close();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_NE(err.find("could not write " + fixture.config / "blocker/korvane.pref"), std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(PaletteSettings, ARoundTripPutsThePaletteBackAsItWas) {
    PaletteFixture fixture;
    TempDir chosen;
    chosen.file("Tools/a.jsx");
    {
        Window1& w = fixture.open();
        w.SetLeft(321);
        w.SetTop(123);
        w.SetWidth(222);
        w.SetHeight(333);
        w.gMyScriptFolder = fw::GetFolderItem(chosen.path());
        w.Close();
    }
    fixture.restart();
    Window1& again = fixture.open();
    EXPECT_EQ(again.Left(), 321);
    EXPECT_EQ(again.Top(), 123);
    EXPECT_EQ(again.Width(), 222);
    EXPECT_EQ(again.Height(), 333);
    ASSERT_NE(again.gMyScriptFolder, nullptr);
    EXPECT_EQ(again.gMyScriptFolder->AbsolutePath(), chosen.path());
    EXPECT_EQ(again.LB1->Cell(0, 0), "Tools");
}

} // namespace
} // namespace korvane::test
