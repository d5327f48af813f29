// One palette per user, and the private folder it shares with the host: a folder that is not this
// user's private one is never used (a fresh one is, and every later start finds it), nothing placed
// in the folder turns the lock off, and a launch gives up on a palette that takes no knocks.
#include "platform/linux/HostLink.h"
#include "platform/linux/SingleInstance.h"
#include "tests/support/TempDir.h"

#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::test {
namespace {

namespace fs = std::filesystem;
using fw::linuxplatform::SingleInstance;
using Claim = fw::Platform::InstanceClaim;

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        m_saved = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::chmod(runtime.path().c_str(), 0700);
    }
    void TearDown() override {
        if (m_saved)
            ::setenv("XDG_RUNTIME_DIR", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The folders a start could use, as the runtime folder holds them now.
    std::vector<std::string> folders() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(runtime.path())) {
            if (entry.path().filename().string().rfind("korvane", 0) == 0)
                found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    TempDir runtime;

private:
    std::optional<std::string> m_saved;
};

TEST_F(PrivateFolderTest, AFolderThatIsNotThisUsersPrivateOneIsNeverUsed) {
    struct Case {
        const char* what;
        std::function<bool(const std::string& folder)> prepare; // false: cannot be made here
    };
    const std::vector<Case> cases = {
        {"open to everyone",
         [](const std::string& f) { return fs::create_directory(f) && ::chmod(f.c_str(), 0777) == 0; }},
        {"open to the group",
         [](const std::string& f) { return fs::create_directory(f) && ::chmod(f.c_str(), 0750) == 0; }},
        // Another user's folder: only a test run as root can make one.
        {"another user's",
         [](const std::string& f) {
             return fs::create_directory(f) && ::chmod(f.c_str(), 0700) == 0 &&
                    ::chown(f.c_str(), 54321, 54321) == 0;
         }},
        {"a link to a private folder",
         [this](const std::string& f) {
             fs::create_directory(runtime / "elsewhere");
             ::chmod((runtime / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(runtime / "elsewhere", f);
             return true;
         }},
        {"a file", [](const std::string& f) { return static_cast<bool>(std::ofstream(f) << "x"); }},
    };
    int made = 0;
    for (const Case& c : cases) {
        for (const std::string& name : folders())
            fs::remove_all(runtime / name);
        fs::remove_all(runtime / "elsewhere");
        if (!c.prepare(runtime / "korvane"))
            continue;
        ++made;
        std::string why;
        std::string notice;
        std::optional<std::string> folder = korvane::hostlink::PrivateFolder(true, &why, &notice);
        ASSERT_TRUE(folder.has_value()) << c.what << ": " << why;
        EXPECT_NE(*folder, runtime / "korvane") << c.what;
        EXPECT_EQ(fs::path(*folder).parent_path(), fs::path(runtime.path())) << c.what;
        struct stat info {};
        ASSERT_EQ(::lstat(folder->c_str(), &info), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.what;
        EXPECT_EQ(info.st_uid, ::geteuid()) << c.what;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
        EXPECT_NE(notice, "") << c.what << ": a fresh folder is said";
        // Every later start, making or only looking, finds that same one and makes no other.
        EXPECT_EQ(korvane::hostlink::PrivateFolder(true, nullptr), folder) << c.what;
        EXPECT_EQ(korvane::hostlink::PrivateFolder(false, nullptr), folder) << c.what;
        EXPECT_EQ(folders().size(), 2u) << c.what;
    }
    EXPECT_GE(made, 4);
}

// A second launch is forwarded to the first, whatever has been put in the folder under names a
// lock could have had.
TEST_F(PrivateFolderTest, ALaterLaunchIsForwardedWhateverLiesInTheFolder) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
    };
    const std::vector<Case> cases = {
        {"nothing", [](const std::string&) {}},
        {"a folder named palette.lock",
         [](const std::string& f) { fs::create_directory(f + "/palette.lock"); }},
        {"a link named palette.lock",
         [](const std::string& f) { fs::create_symlink("/dev/null", f + "/palette.lock"); }},
        {"a dangling link named palette.lock",
         [](const std::string& f) { fs::create_symlink(f + "/nowhere", f + "/palette.lock"); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(runtime / "korvane");
        std::optional<std::string> folder = korvane::hostlink::PrivateFolder(true, nullptr);
        ASSERT_TRUE(folder.has_value());
        c.prepare(*folder);
        int knocks = 0;
        SingleInstance first;
        ASSERT_EQ(first.Claim([&knocks] { ++knocks; }), Claim::Ours) << c.what;
        SingleInstance second;
        EXPECT_EQ(second.Claim(nullptr), Claim::Forwarded) << c.what;
        EXPECT_TRUE(QTest::qWaitFor([&knocks] { return knocks > 0; }, 5000)) << c.what;
    }
}

// A palette that takes no knocks (stopped, here: this process does not run its event loop) fills
// its socket's queue; a later launch then gives up after a while and says so, never waiting for good.
TEST_F(PrivateFolderTest, ALaunchGivesUpOnAPaletteThatTakesNoKnocks) {
    SingleInstance first;
    ASSERT_EQ(first.Claim(nullptr), Claim::Ours);
    EXPECT_EXIT(
        {
            ::alarm(60); // a launch that waits for good ends the test here
            // The child ends with _Exit: the toolkit's threads it inherited are no leaks of ours.
            std::vector<std::unique_ptr<SingleInstance>> launches;
            for (int n = 0; n < 40; ++n) {
                launches.push_back(std::make_unique<SingleInstance>());
                Claim claim = launches.back()->Claim(nullptr);
                if (claim == Claim::NoAnswer)
                    std::_Exit(n > 0 ? 0 : 2); // the first knocks were queued
                if (claim != Claim::Forwarded)
                    std::_Exit(3);
            }
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(0), "another palette runs but takes no requests");
}

} // namespace
} // namespace korvane::test
