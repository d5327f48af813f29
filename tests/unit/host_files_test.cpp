// The files and processes the palette shares with a host: a file replaced without touching what of
// the user's lies beside it; a runner ended only as the process that started at the time it said,
// with its group, never whatever process has its number now.
#include "platform/linux/HostFiles.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::test {
namespace {

// Whether process `pid` still runs (a zombie has ended).
bool Runs(pid_t pid) {
    std::optional<std::string> stat = bridge::ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat)
        return false;
    std::size_t close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z';
}

bool EndsSoon(pid_t pid) {
    for (int i = 0; i < 200 && Runs(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !Runs(pid);
}

TEST(ReplaceFile, ReplacesTheFileAloneLeavingWhatLiesBesideItAndWhatALinkLedTo) {
    TempDir dir;
    const std::string target = dir.file("bashrc", "the user's own\n");
    const std::string file = dir / "korvane_run.py";
    // What the user has at the names a writer might have used for its new text.
    std::filesystem::create_symlink(target, file + ".part");
    std::filesystem::create_symlink(target, file); // the file itself a link: replaced, not followed
    std::string why;
    ASSERT_TRUE(bridge::ReplaceFile(file, "print('runner')\n", &why)) << why;
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(bridge::ReadSmallFile(file, 1024), "print('runner')\n");
    EXPECT_TRUE(std::filesystem::is_symlink(file + ".part"));
    EXPECT_EQ(bridge::ReadSmallFile(target, 1024), "the user's own\n");
    // Nothing else is left beside them.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 3);
    // A folder in the file's place is refused, and said.
    const std::string folder = dir.folder("korvane_run.inx");
    EXPECT_FALSE(bridge::ReplaceFile(folder, "x", &why));
    EXPECT_NE(why.find("korvane_run.inx"), std::string::npos) << why;
}

TEST(EndProcessAndGroup, EndsOnlyTheProcessThatStartedThenAndTheGroupItLeads) {
    TempDir dir;
    const std::string childFile = dir / "child";
    // A leader of its own group, with a process of its own in that group.
    pid_t leader = ::fork();
    ASSERT_GE(leader, 0);
    if (leader == 0) {
        ::setpgid(0, 0);
        ::execl("/bin/sh", "sh", "-c", "sleep 60 & echo $! > \"$0\"; exec sleep 60", childFile.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_t child = 0;
    for (int i = 0; i < 200 && child == 0; ++i) {
        std::ifstream(childFile) >> child;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(child, 0);
    std::optional<unsigned long long> started = bridge::ProcessStartTime(leader);
    ASSERT_TRUE(started);

    // The number as another process would have it, taken again since: nothing ends.
    EXPECT_FALSE(bridge::EndProcessAndGroup(leader, *started + 1));
    EXPECT_TRUE(Runs(leader));
    EXPECT_TRUE(Runs(child));

    EXPECT_TRUE(bridge::EndProcessAndGroup(leader, *started));
    int status = 0;
    ASSERT_EQ(::waitpid(leader, &status, 0), leader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(EndsSoon(child)) << "the leader's group goes with it";
    EXPECT_FALSE(bridge::EndProcessAndGroup(leader, *started)) << "a process that is gone";
}

TEST(ProcessStartTime, IsReadPastANameWithSpacesAndParentheses) {
    EXPECT_TRUE(bridge::ProcessStartTime(::getpid()));
    EXPECT_FALSE(bridge::ProcessStartTime(0));
    // A process whose name holds ") (": the fields are counted from the last parenthesis.
    TempDir dir;
    const std::string odd = dir / "a) (b c";
    std::filesystem::copy_file("/bin/sleep", odd);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(odd.c_str(), odd.c_str(), "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::optional<unsigned long long> started = bridge::ProcessStartTime(pid);
    std::optional<unsigned long long> mine = bridge::ProcessStartTime(::getpid());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(started);
    EXPECT_GE(*started, *mine);
}

} // namespace
} // namespace korvane::test
