// FolderItem on a fixture folder.
#include "framework/FolderItem.h"
#include "framework/Runtime.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>

namespace korvane::test {
namespace {

// Items are numbered from 1 to Count(), so the loop runs 1..count and yields the names in listing
// order.
std::vector<std::string> Names(fw::FolderItem& folder) {
    std::vector<std::string> names;
    int count = folder.Count();
    for (int i = 1; i <= count; ++i)
        names.push_back(fw::Need(folder.Item(i)).Name());
    return names;
}

TEST(FolderItem, ListsEntriesByNameIgnoringCase) {
    TempDir dir;
    dir.file("b.scpt");
    dir.file("A.jsx");
    dir.file(".hidden");
    dir.folder("Tools");
    dir.file("c.js");
    fw::FolderItem folder(dir.path());
    EXPECT_EQ(Names(folder), (std::vector<std::string>{".hidden", "A.jsx", "b.scpt", "c.js", "Tools"}));
    EXPECT_EQ(folder.Item(0), nullptr);
    EXPECT_EQ(folder.Item(6), nullptr);
    fw::FolderItemRef tools = folder.Item(5);
    EXPECT_TRUE(tools->Directory());
    EXPECT_TRUE(tools->Visible());
    EXPECT_EQ(tools->AbsolutePath(), dir / "Tools");
    EXPECT_FALSE(folder.Item(1)->Visible());
    EXPECT_FALSE(folder.Item(2)->Directory());
}

// A folder large enough to be sorted by its prefixes first comes out in the order of the names
// compared whole: case ignored, ties by the bytes, a name before the longer names it starts.
TEST(FolderItem, ALargeFolderIsInTheSameOrderAsComparingTheNames) {
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        // Multiplying by 7919, which shares no factor with 5000, visits every number 0..4999 once.
        // Files are therefore created far from sorted order, and no two names clash, since each
        // kind gets its own remainder mod 5.
        std::string number = std::to_string((i * 7919) % 5000);
        switch (i % 5) {
        case 0:
            names.push_back("Script " + number + ".jsx");
            break; // a long shared start
        case 1:
            names.push_back("script " + number + ".JSX");
            break; // the same but for case
        case 2:
            names.push_back("s" + number);
            break; // short
        case 3:
            names.push_back("Align to artboard " + number + " copy.jsx");
            break;
        default:
            names.push_back("Align to artboard " + number + " Copy.jsx");
            break;
        }
    }
    for (const std::string& name : names)
        dir.file(name);
    // Only ASCII A-Z are lowered, matching the order expected of the listing. Names equal after
    // folding fall back to the raw bytes, and std::string's < puts "s1" before "s10".
    auto fold = [](std::string text) {
        for (char& c : text)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        std::string x = fold(a), y = fold(b);
        return x != y ? x < y : a < b;
    });
    // FolderEntries is checked directly against the sorted vector, with its 1-based index shifted
    // by one.
    fw::FolderEntries entries(dir.path());
    ASSERT_EQ(entries.Count(), static_cast<int>(names.size()));
    for (int i = 1; i <= entries.Count(); ++i)
        ASSERT_EQ(entries.Name(i), names[static_cast<std::size_t>(i) - 1]) << "entry " << i;
}

// Child gives an item for any single name that stays inside, whether or not the entry exists, and
// its own children too. "", ".", "..", names with "/" and a name holding a NUL give nullptr.
TEST(FolderItem, ChildYieldsAnItemForAnyNameThatStaysInside) {
    TempDir dir;
    fw::FolderItem folder(dir.path());
    fw::FolderItemRef missing = folder.Child("no such");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->Exists());
    EXPECT_EQ(missing->AbsolutePath(), dir / "no such");
    fw::FolderItemRef deeper = missing->Child("プリセット");
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->Name(), "プリセット");
    for (const char* name : {"", ".", "..", "a/b", "/"})
        EXPECT_EQ(folder.Child(name), nullptr) << name;
    // The explicit length 3 keeps the embedded NUL, which the literal alone would end at.
    EXPECT_EQ(folder.Child(std::string("a\0b", 3)), nullptr);
    // Below "/" the path gets no doubled slash.
    EXPECT_EQ(fw::FolderItem("/").Child("tmp")->AbsolutePath(), "/tmp");
}

// A plain file, a missing path and a link to itself all count 0. Following the loop fails, so it
// is neither a folder nor existing.
TEST(FolderItem, CountOfWhatIsNoReadableFolderIsZero) {
    TempDir dir;
    fw::FolderItem file(dir.file("plain.txt", "x"));
    EXPECT_EQ(file.Count(), 0);
    fw::FolderItem missing(dir / "gone");
    EXPECT_EQ(missing.Count(), 0);
    std::filesystem::create_directory_symlink(dir / "loop", dir / "loop");
    fw::FolderItem loop(dir / "loop");
    EXPECT_EQ(loop.Count(), 0);
    EXPECT_FALSE(loop.Directory());
    EXPECT_FALSE(loop.Exists());
}

TEST(FolderItem, LinksAreFollowed) {
    TempDir dir;
    dir.file("real/inside.jsx");
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    fw::FolderItem folder(dir.path());
    // "link" sorts before "real". The link is followed, so it counts as a folder and lists the
    // target's one entry.
    ASSERT_EQ(folder.Count(), 2);
    fw::FolderItemRef link = folder.Item(1);
    EXPECT_EQ(link->Name(), "link");
    EXPECT_TRUE(link->Directory());
    EXPECT_EQ(link->Count(), 1);
}

TEST(FolderItem, GetFolderItemReadsBackAbsolutePath) {
    TempDir dir;
    std::string japanese = dir.folder("プリセット/スクリプト");
    // GetFolderItem takes absolute paths only and drops a trailing slash. A missing last part is
    // accepted while its parent exists, but not when the parent is missing too. Relative and empty
    // paths give nullptr.
    fw::FolderItemRef item = fw::GetFolderItem(japanese);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->AbsolutePath(), japanese);
    EXPECT_TRUE(item->Directory());
    EXPECT_EQ(fw::GetFolderItem(japanese + "/")->AbsolutePath(), japanese);
    EXPECT_NE(fw::GetFolderItem(dir / "not yet"), nullptr); // the parent exists
    EXPECT_EQ(fw::GetFolderItem(dir / "gone/deeper"), nullptr);
    EXPECT_EQ(fw::GetFolderItem("relative/path"), nullptr);
    EXPECT_EQ(fw::GetFolderItem(""), nullptr);
}

TEST(FolderItem, VolumeAndPreferencesFolder) {
    TempDir dir;
    ::setenv("KORVANE_VOLUME", dir.path().c_str(), 1);
    // KORVANE_VOLUME stands in for volume 0, index 1 has no volume, and without the variable
    // volume 0 is "/".
    EXPECT_EQ(fw::Volume(0)->AbsolutePath(), dir.path());
    EXPECT_EQ(fw::Volume(1), nullptr);
    ::unsetenv("KORVANE_VOLUME");
    EXPECT_EQ(fw::Volume(0)->AbsolutePath(), "/");

    ::setenv("XDG_CONFIG_HOME", (dir / "config/deeper").c_str(), 1);
    fw::FolderItemRef preferences = fw::PreferencesFolder();
    ASSERT_NE(preferences, nullptr);
    // An absolute XDG_CONFIG_HOME is used as it is, and the folder is made with its missing
    // parents.
    EXPECT_EQ(preferences->AbsolutePath(), dir / "config/deeper");
    EXPECT_TRUE(preferences->Directory()); // made when missing
}

TEST(FolderItem, ARelativeOrEmptyConfigHomeIsIgnoredForHomeDotConfig) {
    TempDir home;
    const char* savedHome = std::getenv("HOME");
    std::string oldHome = savedHome ? savedHome : "";
    ::setenv("HOME", home.path().c_str(), 1);
    // Only an absolute value counts. Empty, relative, "./" and "~" values fall back to
    // HOME/.config, and "~" is not expanded.
    for (const char* value : {"relative/config", "", "./config", "~/config"}) {
        ::setenv("XDG_CONFIG_HOME", value, 1);
        fw::FolderItemRef preferences = fw::PreferencesFolder();
        ASSERT_NE(preferences, nullptr) << '"' << value << '"';
        EXPECT_EQ(preferences->AbsolutePath(), home / ".config") << '"' << value << '"';
        EXPECT_TRUE(preferences->Directory());
    }
    ::setenv("HOME", oldHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

// A HOME that is missing or relative names no folder to rely on (a relative one would move with the
// working folder): the system's user database gives the home folder instead.
TEST(FolderItem, AMissingOrRelativeHomeIsTakenFromTheUserDatabase) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::string databaseHome = user->pw_dir;
    const char* savedHome = std::getenv("HOME");
    std::string oldHome = savedHome ? savedHome : "";
    ::unsetenv("XDG_CONFIG_HOME");
    // nullptr stands for an unset HOME. Every listed value then yields the home of the current uid
    // from getpwuid.
    for (const char* value : {static_cast<const char*>(nullptr), "", "home", "./home", "~"}) {
        const std::string what = value ? '"' + std::string(value) + '"' : "unset";
        if (value)
            ::setenv("HOME", value, 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(fw::HomeFolder(), databaseHome) << what;
        fw::FolderItemRef preferences = fw::PreferencesFolder();
        ASSERT_NE(preferences, nullptr) << what;
        // When that home is "/", the folder is "/.config", not "//.config".
        EXPECT_EQ(preferences->AbsolutePath(), databaseHome + (databaseHome == "/" ? ".config" : "/.config"))
            << what;
    }
    ::setenv("HOME", "/some/absolute/home", 1);
    // An absolute HOME is used as it is.
    EXPECT_EQ(fw::HomeFolder(), "/some/absolute/home");
    ::setenv("HOME", oldHome.c_str(), 1);
}

TEST(FolderItem, TextFilesReadAnyLineEndAndWriteWhole) {
    TempDir dir;
    // "\r\n", "\r" and "\n" each end one line, and a last line without an ending is still read.
    // Past the end, ReadLine gives "" and AtEnd is true.
    fw::FolderItem file(dir.file("mixed.txt", "one\r\ntwo\rthree\nfour"));
    fw::TextInputStreamRef input = file.OpenAsTextFile();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->ReadLine(), "one");
    EXPECT_EQ(input->ReadLine(), "two");
    EXPECT_EQ(input->ReadLine(), "three");
    EXPECT_EQ(input->ReadLine(), "four");
    EXPECT_EQ(input->ReadLine(), "");
    EXPECT_TRUE(input->AtEnd());
    // A missing file and a folder both give no stream.
    EXPECT_EQ(fw::FolderItem(dir / "missing").OpenAsTextFile(), nullptr);
    EXPECT_EQ(fw::FolderItem(dir.path()).OpenAsTextFile(), nullptr);

    auto target = std::make_shared<fw::FolderItem>(dir / "out.txt");
    fw::TextOutputStreamRef output = target->CreateTextFile();
    ASSERT_NE(output, nullptr);
    output->WriteLine("スクリプト");
    output->WriteLine("");
    // WriteLine ends each line with "\n", and Close reports whether the file was written.
    EXPECT_TRUE(output->Close());
    EXPECT_EQ(ReadFile(dir / "out.txt"), "スクリプト\n\n");
}

TEST(FolderItem, AnUnclosedOutputLeavesTheOldFile) {
    TempDir dir;
    auto target = std::make_shared<fw::FolderItem>(dir.file("keep.txt", "old\n"));
    {
        // Without Close, nothing written reaches the file, so the old content stays after the
        // stream is dropped.
        fw::TextOutputStreamRef output = target->CreateTextFile();
        output->WriteLine("new");
    }
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "old\n");
}

TEST(FolderItem, LongLinesAreCutAndTheRestSkipped) {
    TempDir dir;
    // A line three times kMaxLineBytes is cut to exactly that many bytes. The rest of that line is
    // skipped, so the next read gives "next" rather than the remainder.
    std::string longLine(fw::TextInputStream::kMaxLineBytes * 3, 'x');
    fw::FolderItem file(dir.file("long.txt", longLine + "\nnext\n"));
    auto input = file.OpenAsTextFile();
    EXPECT_EQ(input->ReadLine().size(), fw::TextInputStream::kMaxLineBytes);
    EXPECT_EQ(input->ReadLine(), "next");
}

} // namespace
} // namespace korvane::test
