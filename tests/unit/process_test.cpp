// Child processes and our descriptors: however a call ends, it leaves none of its own open. A palette
// asks frontAppli every second for hours, so one descriptor lost per call would end in EMFILE.
#include "framework/Process.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

// The numbers of this process's open descriptors (the listing's own among them, the same each time).
std::vector<int> OpenDescriptors() {
    std::vector<int> numbers;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        numbers.push_back(std::stoi(entry.path().filename().string()));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TEST(Process, NoCallLeavesADescriptorOpen) {
    struct Case {
        const char* what;
        std::function<void()> call; // checks that the call ended the way its name says
    } cases[] = {
        {"succeeds", [] { EXPECT_TRUE(fw::RunProcess("/bin/echo", {"a"}, 0).Succeeded()); }},
        {"cannot start", [] { EXPECT_FALSE(fw::RunProcess("/no/such/program", {}, 0).started); }},
        {"exits with a status",
         [] {
             EXPECT_EQ(fw::RunProcess("/bin/sh", {"-c", "exit 3"}, 0).exitCode, 3);
         }},
        {"is killed by a signal",
         [] {
             EXPECT_FALSE(fw::RunProcess("/bin/sh", {"-c", "kill -9 $$"}, 0).exitedNormally);
         }},
        {"times out", [] { EXPECT_TRUE(fw::RunProcess("/bin/sleep", {"10"}, 100).timedOut); }},
        {"writes beyond the bound",
         [] {
             EXPECT_TRUE(fw::RunProcess("/bin/sh", {"-c", "head -c 2000000 /dev/zero"}, 0).outputCut);
         }},
        {"leaves a child holding its output",
         [] {
             fw::ProcessResult left = fw::RunProcess("/bin/sh", {"-c", "sleep 30 & echo $!"}, 0);
             ASSERT_TRUE(left.Succeeded()) << left.error;
             ::kill(std::stoi(left.output), SIGKILL);
         }},
        {"starts a detached program", [] { EXPECT_TRUE(fw::StartDetached("true", {})); }},
        {"cannot start a detached program", [] { EXPECT_FALSE(fw::StartDetached("/no/such/program", {})); }},
    };
    for (const Case& c : cases) {
        std::vector<int> before = OpenDescriptors();
        for (int i = 0; i < 3; ++i)
            c.call();
        EXPECT_EQ(OpenDescriptors(), before) << c.what;
    }
}

} // namespace
} // namespace korvane::test
