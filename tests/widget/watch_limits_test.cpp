// The palette following its folder where the system's change notification runs short: a small limit
// on watched folders, no inotify at all, and a file system unmounted and mounted again. ctest runs
// this in a user and mount namespace of its own (unshare), where the inotify limits can be lowered
// and file systems mounted without touching the machine's or other tests'.
#include "tests/support/Palette.h"

#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace korvane::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

Names NamesOf(fw::Listbox& list) {
    Names names;
    for (int row = 0; row < list.ListCount(); ++row)
        names.push_back(list.Cell(row, 0));
    return names;
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A limit of this namespace, /proc/sys/user/<name>, set for one test.
class NamespaceLimit {
public:
    NamespaceLimit(std::string name, long value) : m_path("/proc/sys/user/" + std::move(name)) {
        std::ifstream(m_path) >> m_saved;
        std::ofstream out(m_path);
        out << value << std::flush;
        m_set = out.good();
    }
    ~NamespaceLimit() { std::ofstream(m_path) << m_saved; }
    bool set() const { return m_set; }

private:
    std::string m_path;
    long m_saved = 0;
    bool m_set = false;
};

class WatchLimits : public ::testing::Test {
protected:
    Window1& open(const std::string& folder) {
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + folder + "\n");
        Window1& w = fixture.open();
        fixture.clearJournal();
        return w;
    }
    PaletteFixture fixture;
    TempDir scripts;
};

TEST_F(WatchLimits, BeyondTheLimitOnWatchedFoldersOneLineOnceAndTheScriptFolderStillFollowed) {
    for (int i = 0; i < 40; ++i)
        scripts.file("F" + std::to_string(100 + i) + "/x.jsx");
    scripts.file("a.jsx");
    NamespaceLimit limit("max_inotify_watches", 8);
    ASSERT_TRUE(limit.set()) << "not in a user namespace of its own (run it under unshare -Urm)";
    testing::internal::CaptureStderr();
    Window1& w = open(scripts.path());
    for (int i = 0; i < 3; ++i)
        w.ReloadLB1(true);
    scripts.file("b.jsx");
    const bool followed = QTest::qWaitFor([&] { return w.LB1->ListCount() == 43; }, 5000);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(followed) << "the script folder itself is not followed";
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(
        err.find("korvane: the system's limit on watched folders (fs.inotify.max_user_watches) is reached"),
        std::string::npos)
        << err;
    w.Close();
}

TEST_F(WatchLimits, WithoutInotifyNothingIsFollowedNorLookedAtAgainAndThatIsSaidOnce) {
    scripts.file("a.jsx");
    NamespaceLimit limit("max_inotify_instances", 0);
    ASSERT_TRUE(limit.set()) << "not in a user namespace of its own (run it under unshare -Urm)";
    testing::internal::CaptureStderr();
    Window1& w = open(scripts.path());
    w.ReloadLB1(true);
    scripts.file("b.jsx");
    QTest::qWait(1500);
    const int rowsWhileUnfollowed = w.LB1->ListCount();
    const bool pending = w.FolderWatcher1->Pending();
    w.ReloadLB1(true); // 再読み込み
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rowsWhileUnfollowed, 2) << "the folder was looked at without a notification";
    EXPECT_FALSE(pending);
    EXPECT_EQ(NamesOf(*w.LB1), (Names{"a.jsx", "b.jsx", ""}));
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_NE(err.find("korvane: the system gives no notification of changes in folders"), std::string::npos)
        << err;
    w.Close();
}

// A script folder on a file system that is unmounted and mounted again (a tmpfs, a USB stick): the
// rows go with it, and come back with it, without 再読み込み. Both the mount's own folder and a
// folder inside it.
TEST_F(WatchLimits, AFileSystemMountedAgainIsFollowedAgain) {
    const std::string kNothing = "msgbox スクリプトファイルが読み込めませんでした。";
    for (const char* inside : {"", "/scripts"}) {
        SCOPED_TRACE(std::string("script folder: the mount") + inside);
        const std::string mount = scripts.folder(std::string("mnt") + (inside[0] ? "1" : "0"));
        const std::string folder = mount + inside;
        ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=1m"), 0)
            << "not in a mount namespace of its own (run it under unshare -Urm): " << std::strerror(errno);
        fs::create_directories(folder);
        std::ofstream(folder + "/a.jsx") << "";
        PaletteFixture palette;
        palette.config.file("korvane.pref", "100\n60\n180\n420\n" + folder + "\n");
        Window1& w = palette.open();
        palette.clearJournal();
        ASSERT_EQ(NamesOf(*w.LB1), (Names{"a.jsx", ""}));

        ASSERT_EQ(::umount2(mount.c_str(), 0), 0) << std::strerror(errno);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.LB1->ListCount() == 0; }, 5000)) << "its rows stayed";
        ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
        fs::create_directories(folder);
        std::ofstream(folder + "/b.jsx") << "";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return NamesOf(*w.LB1) == Names{"b.jsx", ""};
            },
            5000))
            << "not followed again";
        std::ofstream(folder + "/c.jsx") << "";
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.LB1->ListCount() == 3; }, 5000));
        EXPECT_EQ(std::count(palette.world.journal.begin(), palette.world.journal.end(), kNothing), 1);
        w.Close();
        ::umount2(mount.c_str(), MNT_DETACH);
    }
}

} // namespace
} // namespace korvane::test
