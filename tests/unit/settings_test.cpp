// The default-folder table and the five-line settings file.
#include "framework/Runtime.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <sys/xattr.h>

namespace korvane::test {
namespace {

TEST(DefaultFolder, TheFirstKeyFoundInTheVersionPicksTheFolder) {
    TempDir volume;
    ::setenv("KORVANE_VOLUME", volume.path().c_str(), 1);
    struct Case {
        const char* version;
        const char* folder; // below the volume; nullptr: no default
    } cases[] = {
        {"14.0.0", "Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized"},
        {"13.0.14", "Applications/Adobe Illustrator CS4/Presets.localized/Scripts.localized"},
        {"13.0.2", "Applications/Adobe Illustrator CS3/Presets.localized/Scripts.localized"},
        {"12.0.1", "Applications/Adobe Illustrator CS2/Presets.localized/Scripts.localized"},
        {"11.0.3", "Applications/Adobe Illustrator CS/Presets.localized/Scripts.localized"},
        {"10.0.3", "Applications/Adobe Illustrator 10.0.3/プリセット/スクリプト"},
        {"15.0.0", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        fw::FolderItemRef folder = settings::DefaultScriptFolder(c.version);
        if (c.folder == nullptr) {
            EXPECT_EQ(folder, nullptr) << c.version;
            continue;
        }
        ASSERT_NE(folder, nullptr) << c.version;
        EXPECT_EQ(folder->AbsolutePath(), volume / c.folder) << c.version;
        EXPECT_FALSE(folder->Exists()); // reached by name, whether it is there or not
    }
    ::unsetenv("KORVANE_VOLUME");
}

class SettingsFile : public ::testing::Test {
protected:
    fw::FolderItem file() const { return fw::FolderItem(dir / "korvane.pref"); }
    settings::Stored read(const std::string& text) {
        dir.file("korvane.pref", text);
        auto stored = settings::Read(file());
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(settings::Stored{});
    }
    TempDir dir;
};

TEST_F(SettingsFile, ReadsFiveLinesWhateverTheLineEnds) {
    for (const char* text :
         {"100\n60\n180\n420\n/tmp/スクリプト\n", "100\r\n60\r\n180\r\n420\r\n/tmp/スクリプト\r\n",
          "100\r60\r180\r420\r/tmp/スクリプト", "100\n60\n180\n420\n/tmp/スクリプト\nsixth\nseventh\n"}) {
        settings::Stored stored = read(text);
        EXPECT_EQ(stored.left, 100);
        EXPECT_EQ(stored.top, 60);
        EXPECT_EQ(stored.width, 180);
        EXPECT_EQ(stored.height, 420);
        EXPECT_EQ(stored.folderPath, "/tmp/スクリプト");
    }
}

TEST_F(SettingsFile, MissingOrGarbledLinesReadAsZeroAndEmpty) {
    struct Case {
        std::string text;
        std::int32_t left, top, width, height;
        std::string folder;
    } cases[] = {
        {"", 0, 0, 0, 0, ""},
        {"100\n60\n", 100, 60, 0, 0, ""},
        {"-300\nabc\n180.9\n1e12\n", -300, 0, 180, std::numeric_limits<std::int32_t>::max(), ""},
        {"99999999999\n-99999999999\n\n  7px\n", std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::min(), 0, 7, ""},
        {std::string("\0\xff\xfe\n\x01\x02", 7), 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        settings::Stored stored = read(c.text);
        EXPECT_EQ(stored.left, c.left);
        EXPECT_EQ(stored.top, c.top);
        EXPECT_EQ(stored.width, c.width);
        EXPECT_EQ(stored.height, c.height);
        EXPECT_EQ(stored.folderPath, c.folder);
    }
}

TEST_F(SettingsFile, HugeFilesAndHugeLinesAreReadInPartOnly) {
    std::string megabyteLine(1 << 20, '7');
    settings::Stored stored = read(megabyteLine + "\n60\n180\n420\n/tmp\n");
    EXPECT_EQ(stored.left, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(stored.top, 60);
    EXPECT_EQ(stored.folderPath, "/tmp");

    stored = read(std::string(40 << 20, '\x01')); // 40 MB without a line end: read up to the limit, then stop
    EXPECT_EQ(stored.left, 0);
    EXPECT_TRUE(stored.folderPath.empty());
}

TEST_F(SettingsFile, NoFileOrAFolderInItsPlaceReadsNothing) {
    EXPECT_FALSE(settings::Read(file()).has_value());
    dir.folder("korvane.pref");
    EXPECT_FALSE(settings::Read(file()).has_value());
}

TEST_F(SettingsFile, ResolvingTheFolderLine) {
    std::string folder = dir.folder("Scripts スクリプト");
    EXPECT_EQ(settings::ResolveFolder(folder)->AbsolutePath(), folder);
    EXPECT_EQ(settings::ResolveFolder(""), nullptr);
    EXPECT_EQ(settings::ResolveFolder("not/absolute"), nullptr);
    EXPECT_EQ(settings::ResolveFolder(dir / "gone/deeper"), nullptr);
}

TEST_F(SettingsFile, WritesExactlyFiveLinesReplacingWhatWasThere) {
    dir.file("korvane.pref", "1\n2\n3\n4\n/old\nsixth\nseventh\n");
    fw::FolderItem target = file();
    std::string why;
    ASSERT_TRUE(settings::Write(target, {-300, 60, 180, 420, "/Users/me/プリセット/スクリプト"}, &why))
        << why;
    EXPECT_EQ(ReadFile(dir / "korvane.pref"), "-300\n60\n180\n420\n/Users/me/プリセット/スクリプト\n");
    settings::Stored back = *settings::Read(target);
    EXPECT_EQ(back.left, -300);
    EXPECT_EQ(back.folderPath, "/Users/me/プリセット/スクリプト");

    ASSERT_TRUE(settings::Write(target, {1, 2, 3, 4, ""}, &why));
    EXPECT_EQ(ReadFile(dir / "korvane.pref"), "1\n2\n3\n4\n\n");
}

TEST_F(SettingsFile, TheTypeCodeIsKeptWhereTheFileSystemAllows) {
    fw::FolderItem target = file();
    ASSERT_TRUE(settings::Write(target, {1, 2, 3, 4, ""}, nullptr));
    bool supported = ::setxattr((dir / "probe").c_str(), "user.probe", "x", 1, 0) == 0 ||
                     ::setxattr(dir.file("probe").c_str(), "user.probe", "x", 1, 0) == 0;
    EXPECT_EQ(target.MacType(), supported ? "pref" : "");
}

TEST_F(SettingsFile, AnUnwritableLocationIsReportedAndLeavesNothingBehind) {
    dir.file("not-a-folder", "x");
    fw::FolderItem target(dir / "not-a-folder/korvane.pref");
    std::string why;
    EXPECT_FALSE(settings::Write(target, {1, 2, 3, 4, "/x"}, &why));
    EXPECT_FALSE(why.empty());
}

} // namespace
} // namespace korvane::test
