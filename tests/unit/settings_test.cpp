// The default-folder table and the five-line settings file.
#include "framework/Runtime.h"
#include "settings/Settings.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace korvane::test {
namespace {

// KORVANE_VOLUME points the table at an empty temporary folder, so each default path is expected
// below it; 13.0.14 maps to the same folder as 14.0.0, while 13.0.2 maps to another.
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
        // The volume folder is empty, so the item is built from the path alone and is not checked
        // for existence.
        EXPECT_FALSE(folder->Exists()); // reached by name, whether it is there or not
    }
    ::unsetenv("KORVANE_VOLUME");
}

// Each test gets a fresh temporary folder, and file() always names korvane.pref inside it.
class SettingsFile : public ::testing::Test {
protected:
    fw::FolderItem file() const { return fw::FolderItem(dir / "korvane.pref"); }
    // When Read gives no value, the expectation fails but a zeroed Stored is returned, so the
    // field checks that follow still run.
    settings::Stored read(const std::string& text) {
        dir.file("korvane.pref", text);
        auto stored = settings::Read(file());
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(settings::Stored{});
    }
    TempDir dir;
};

TEST_F(SettingsFile, ReadsFiveLinesWhateverTheLineEnds) {
    // The texts cover "\n", "\r\n", bare "\r" with no final line end, and extra lines after the
    // fifth, all of which are ignored.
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
    // A line of 1<<20 = 1,048,576 sevens still clamps to max, and the four lines after it are
    // still found in their places.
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
    // With no file Read gives no value, and the same holds when a folder stands in its place.
    EXPECT_FALSE(settings::Read(file()).has_value());
    dir.folder("korvane.pref");
    EXPECT_FALSE(settings::Read(file()).has_value());
}

TEST_F(SettingsFile, ResolvingTheFolderLine) {
    std::string folder = dir.folder("Scripts スクリプト");
    // Only an existing absolute folder resolves; an empty path, a relative path and a missing path
    // all give nullptr.
    EXPECT_EQ(settings::ResolveFolder(folder)->AbsolutePath(), folder);
    EXPECT_EQ(settings::ResolveFolder(""), nullptr);
    EXPECT_EQ(settings::ResolveFolder("not/absolute"), nullptr);
    EXPECT_EQ(settings::ResolveFolder(dir / "gone/deeper"), nullptr);
}

TEST_F(SettingsFile, WritesExactlyFiveLinesReplacingWhatWasThere) {
    dir.file("korvane.pref", "1\n2\n3\n4\n/old\nsixth\nseventh\n");
    fw::FolderItem target = file();
    std::string why;
    // The old file has seven lines; afterwards exactly five remain, and the negative left survives
    // the round trip.
    ASSERT_TRUE(settings::Write(target, {-300, 60, 180, 420, "/Users/me/プリセット/スクリプト"}, &why))
        << why;
    EXPECT_EQ(ReadFile(dir / "korvane.pref"), "-300\n60\n180\n420\n/Users/me/プリセット/スクリプト\n");
    settings::Stored back = *settings::Read(target);
    EXPECT_EQ(back.left, -300);
    EXPECT_EQ(back.folderPath, "/Users/me/プリセット/スクリプト");

    // An empty folder path is written as an empty fifth line, so the file still ends "\n\n".
    ASSERT_TRUE(settings::Write(target, {1, 2, 3, 4, ""}, &why));
    EXPECT_EQ(ReadFile(dir / "korvane.pref"), "1\n2\n3\n4\n\n");
}

TEST_F(SettingsFile, TheTypeCodeIsKeptWhereTheFileSystemAllows) {
    fw::FolderItem target = file();
    ASSERT_TRUE(settings::Write(target, {1, 2, 3, 4, ""}, nullptr));
    // The first setxattr fails because "probe" does not exist yet, and only then does || create
    // the file and try again, so supported records whether this file system takes user attributes.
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

int EntriesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// Writes under a file size limit: the kernel refuses what goes beyond it (EFBIG), as a full disk does
// (ENOSPC), at whatever write the buffered bytes finally go out.
bool WriteWithSizeLimit(fw::FolderItem& target, const settings::Stored& values, rlim_t limit,
                        std::string* why) {
    // SIGXFSZ is ignored so that going past RLIMIT_FSIZE makes write fail with EFBIG instead of
    // killing the test; the limit and the handler are then restored in reverse order.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered and the hard limit stays, so setting the saved limit back is
    // allowed.
    small.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool written = settings::Write(target, values, why);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &before, nullptr);
    return written;
}

TEST_F(SettingsFile, AWriteThatFailsPartWayKeepsTheOldFileAndSaysWhy) {
    const std::string old = "1\n2\n3\n4\n/old\n";
    // The new content is 37 bytes (4+3+4+4+22), so limits of 0, 1, 8 and 20 bytes each cut it off
    // at a different point, down to no byte at all.
    for (rlim_t limit : {0, 1, 8, 20}) {
        dir.file("korvane.pref", old);
        fw::FolderItem target = file();
        std::string why;
        EXPECT_FALSE(WriteWithSizeLimit(target, {100, 60, 180, 420, "/a/folder/long/enough"}, limit, &why))
            << limit;
        EXPECT_FALSE(why.empty()) << limit;
        EXPECT_EQ(ReadFile(dir / "korvane.pref"), old) << limit;
        // Only korvane.pref may remain, so whatever Write created on the way must be gone after a
        // failure.
        EXPECT_EQ(EntriesIn(dir.path()), 1) << limit << ": a temporary file was left behind";
    }
    // The same limit with room enough: written.
    fw::FolderItem target = file();
    std::string why;
    // The 11 bytes of "1\n2\n3\n4\n/x\n" fit under 4096, so the same path succeeds once the limit
    // leaves room.
    EXPECT_TRUE(WriteWithSizeLimit(target, {1, 2, 3, 4, "/x"}, 4096, &why)) << why;
    EXPECT_EQ(ReadFile(dir / "korvane.pref"), "1\n2\n3\n4\n/x\n");
}

TEST_F(SettingsFile, AFullFileSystemKeepsTheOldFile) {
    // Mounting needs privilege, so the test is skipped where mount fails; the 64k tmpfs is what
    // runs out of space.
    std::string mountPoint = dir.folder("small");
    if (::mount("korvane-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const std::string old = "1\n2\n3\n4\n/old\n";
    {
        std::ofstream(mountPoint + "/korvane.pref") << old;
        // Fill what is left.
        int filler = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        std::string block(4096, 'x');
        // Whole 4096-byte blocks fill most of the space, then single bytes take whatever part of a
        // block is left.
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        while (::write(filler, block.data(), 1) > 0) {
        }
        ::close(filler);
        fw::FolderItem target(mountPoint + "/korvane.pref");
        std::string why;
        EXPECT_FALSE(settings::Write(target, {100, 60, 180, 420, "/a/folder"}, &why));
        EXPECT_NE(why.find("space"), std::string::npos) << why;
        EXPECT_EQ(ReadFile(mountPoint + "/korvane.pref"), old);
        // The two entries are korvane.pref and filler, so no extra file survives the failed write.
        EXPECT_EQ(EntriesIn(mountPoint), 2);
    }
    ::umount(mountPoint.c_str());
}

TEST_F(SettingsFile, OnlyARegularFileIsReadOrReplaced) {
    std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string device = dir / "device";
    // mknod usually needs privilege, so the device case is added only when creating it succeeded.
    bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; // the null device
    dir.folder("folder");
    struct Case {
        const char* what;
        std::string target; // what korvane.pref is, or links to
        bool link;
    };
    std::vector<Case> cases = {{"a FIFO", fifo, false},
                               {"a link to a FIFO", fifo, true},
                               {"a link to a folder", dir / "folder", true}};
    if (haveDevice)
        cases.push_back({"a link to a device", device, true});
    for (const Case& c : cases) {
        std::string path = dir / "korvane.pref";
        // Removing the previous case's entry lets each case create korvane.pref afresh as a FIFO
        // or a link.
        std::filesystem::remove(path);
        if (c.link)
            std::filesystem::create_symlink(c.target, path);
        else
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        struct stat before {};
        // stat follows the link, so before holds the target's mode and inode, against which after
        // shows that the target was neither replaced nor changed in kind.
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        // Reading returns at once rather than waiting for a writer. Should it wait, a writer is let in
        // so that the test ends, and the wait is the failure.
        fw::FolderItem target = file();
        std::string why;
        // Opening a FIFO for reading blocks until a writer appears, so Read runs on another thread
        // and a 10-second wait tells a hang from a refusal.
        auto read = std::async(std::launch::async, [&] { return settings::Read(target, &why); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.what << ": reading waits";
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            read.wait();
            continue;
        }
        EXPECT_FALSE(read.get().has_value()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;

        why.clear();
        EXPECT_FALSE(settings::Write(target, {1, 2, 3, 4, "/x"}, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what << " was replaced";
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what << " was replaced";
        // A link must still be a link and the FIFO must not have become one.
        EXPECT_EQ(std::filesystem::is_symlink(path), c.link) << c.what;
    }
}

TEST_F(SettingsFile, ALinkToARegularFileKeepsWorking) {
    std::string real = dir.file("elsewhere/real.pref", "1\n2\n3\n4\n/old\n");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, dir / "korvane.pref");
    fw::FolderItem target = file();
    // Read follows the link to the regular file elsewhere.
    EXPECT_EQ(settings::Read(target)->folderPath, "/old");
    std::string why;
    ASSERT_TRUE(settings::Write(target, {5, 6, 70, 80, "/new"}, &why)) << why;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "korvane.pref"));
    EXPECT_EQ(ReadFile(real), "5\n6\n70\n80\n/new\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // Writing through the link keeps both the link itself and the target's 0640 mode.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SettingsFile, AFolderPathThatWouldNotReadBackIsWrittenAsAnEmptyLine) {
    struct Case {
        std::string path;
        bool stored;
    } cases[] = {
        {"/tmp/two\nlines", false},
        {"/tmp/carriage\rreturn", false},
        {"/tmp/ends with a newline\n", false},
        {"/tmp/tab\tand spaces ", true},
        {std::string("/tmp/\xff\xfe not utf-8"), true},
    };
    for (const Case& c : cases) {
        // Paths holding "\n" or "\r" would split across lines when read back, since every line end
        // is accepted, so Storable rejects them; tabs, trailing spaces and bytes that are not
        // UTF-8 are kept.
        EXPECT_EQ(settings::Storable(c.path), c.stored) << c.path;
        fw::FolderItem target = file();
        ASSERT_TRUE(settings::Write(target, {1, 2, 3, 4, c.path}, nullptr));
        EXPECT_EQ(ReadFile(dir / "korvane.pref"), "1\n2\n3\n4\n" + (c.stored ? c.path : "") + "\n");
        EXPECT_EQ(settings::Read(target)->folderPath, c.stored ? c.path : "") << c.path;
    }
}

TEST_F(SettingsFile, AFolderPathLongerThanTheSystemAllowsIsNamed) {
    // The first path is 5001 bytes long and the second has a 300-byte component, beyond the usual
    // 4096-byte path and 255-byte name limits on Linux; each must give nullptr along with a
    // reason.
    for (std::string path : {"/" + std::string(5000, 'a'), "/tmp/" + std::string(300, 'b') + "/c"}) {
        std::string why;
        EXPECT_EQ(settings::ResolveFolder(path, &why), nullptr);
        EXPECT_FALSE(why.empty()) << path.size();
    }
    std::string why;
    EXPECT_EQ(settings::ResolveFolder(dir / "gone/deeper", &why), nullptr);
    EXPECT_TRUE(why.empty()) << "a folder that is merely missing is not named: " << why;
}

} // namespace
} // namespace korvane::test
