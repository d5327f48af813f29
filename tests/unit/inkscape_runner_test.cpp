// Each palette's Inkscape runner by its private folder: the one in $XDG_RUNTIME_DIR/korvane keeps
// the plain names; any other folder has names of its own, the same at every start.
#include "platform/linux/InkscapeHost.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

TEST(RunnerNames, EachPrivateFolderHasItsOwnRunnerAndTheUsualOneThePlainNames) {
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    bridge::RunnerNames usual = bridge::RunnerNamesFor("/run/user/1000/korvane");
    EXPECT_EQ(usual.inx, "korvane_run.inx");
    EXPECT_EQ(usual.pointer, "korvane_run.folder");
    EXPECT_EQ(usual.action, "io.github.korvane.run.noprefs");

    bridge::RunnerNames other = bridge::RunnerNamesFor("/tmp/korvane-1000");
    EXPECT_NE(other.inx, usual.inx);
    EXPECT_NE(other.pointer, usual.pointer);
    EXPECT_NE(other.action, usual.action);
    EXPECT_EQ(other.action, other.id + ".noprefs");
    EXPECT_EQ(bridge::RunnerNamesFor("/tmp/korvane-1000").action, other.action)
        << "not the same at each start";
    EXPECT_NE(bridge::RunnerNamesFor("/tmp/korvane-1000-Ab12Cd").action, other.action);
    // The usual folder's names belong to the runtime folder in use, not to the name alone.
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1001", 1);
    EXPECT_NE(bridge::RunnerNamesFor("/run/user/1000/korvane").action, usual.action);
    ::unsetenv("XDG_RUNTIME_DIR");

    // The description names the runner's id and pointer.
    const std::string inx = bridge::RunnerInx(other);
    EXPECT_NE(inx.find("<id>" + other.id + "</id>"), std::string::npos);
    EXPECT_NE(inx.find(">" + other.pointer + "</param>"), std::string::npos);
    EXPECT_EQ(inx.find("korvane_run.folder"), std::string::npos);
}

} // namespace
} // namespace korvane::test
