// The bridge against tiny real executables in a KORVANE_BRIDGE folder.
#include "app/Runtime.h"
#include "bridge/Bridge.h"
#include "framework/Dialogs.h"
#include "framework/Process.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace korvane::test {
namespace {

// Each test gets a fresh temp folder, and KORVANE_BRIDGE points at it before a Runtime exists.
// Helper programs are then written there under the name of their id, a dash and their script name,
// such as 168-getAiVer.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KORVANE_BRIDGE", dir.path().c_str(), 1);
        // The Runtime is made only after the variable is set, so whatever it reads from the
        // environment already sees this test's folder.
        runtime = std::make_unique<Runtime>();
    }
    void TearDown() override {
        // The Runtime is dropped before the variable is removed; the TempDir member and its files
        // go later, with the fixture itself.
        runtime.reset();
        ::unsetenv("KORVANE_BRIDGE");
    }

    // A script that writes each argument, NUL-terminated, to args.bin.
    void recordArguments(const std::string& program) {
        // Ending each argument with a NUL keeps the boundaries between arguments: the arguments "a
        // b" and "c" give the bytes "a b\0c\0". The final echo gives the call a non-empty answer.
        dir.script(program, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + dir.path() +
                                "/args.bin'\necho ran\n");
    }

    TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

// The five names map to the ids 168 to 172 in this order. Lookup is case-sensitive, so the
// upper-case name finds nothing. The two queries have a time limit, while gojs has 0, meaning
// none.
TEST(BridgeTable, FiveScriptsByNameAndId) {
    const char* names[] = {"getAiVer", "frontAppli", "acctivemyapp", "goas", "gojs"};
    for (int i = 0; i < 5; ++i) {
        const bridge::Script* script = bridge::FindScript(names[i]);
        ASSERT_NE(script, nullptr) << names[i];
        EXPECT_EQ(script->id, 168 + i);
    }
    EXPECT_EQ(bridge::FindScript("GETAIVER"), nullptr);
    EXPECT_GT(bridge::FindScript("getAiVer")->timeoutMs, 0);
    EXPECT_GT(bridge::FindScript("frontAppli")->timeoutMs, 0);
    EXPECT_EQ(bridge::FindScript("gojs")->timeoutMs, 0); // a user's script runs as long as it runs
}

TEST_F(BridgeTest, ResultIsStandardOutputWithoutItsFinalNewline) {
    // Only one final newline is dropped: "two\nlines\n\n" answers "two\nlines\n", and output with
    // no newline comes back unchanged.
    dir.script("168-getAiVer", "printf '14.0.0\\n'");
    EXPECT_EQ(runtime->Bridge().Call("getAiVer"), "14.0.0");
    dir.script("169-frontAppli", "printf 'two\\nlines\\n\\n'");
    EXPECT_EQ(runtime->Bridge().Call("frontAppli"), "two\nlines\n");
    // Replacing the script between calls changes the answer, so the file is run again at each call
    // rather than its first answer being kept.
    dir.script("169-frontAppli", "printf 'Illustrator'");
    EXPECT_EQ(runtime->Bridge().Call("frontAppli"), "Illustrator");
}

TEST_F(BridgeTest, ArgumentsArriveByteForByteAsOneArgvEntryEach) {
    recordArguments("172-gojs");
    // The argument holds spaces, quotes, command substitution, separators, a newline and non-ASCII
    // text. Had it passed through a shell, the $(touch ...) would have made the pwned file.
    const std::string nasty =
        "/tmp/a b/'q' \"d\" $(touch " + dir.path() + "/pwned) `id` ;|&\nline2/スクリプト.jsx";
    runtime->Bridge().Call("gojs", {nasty});
    // Exactly one NUL-ended entry means the whole text reached the script as a single argv
    // element, byte for byte.
    EXPECT_EQ(ReadFile(dir / "args.bin"), nasty + std::string(1, '\0'));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    std::string notUtf8 = "/tmp/\xff\xfe.jsx";
    // Bytes that are not UTF-8 pass through untouched, and an int32 argument arrives as its
    // decimal text, "-42".
    runtime->Bridge().Call("gojs", {notUtf8, std::int32_t{-42}});
    EXPECT_EQ(ReadFile(dir / "args.bin"), notUtf8 + std::string(1, '\0') + "-42" + std::string(1, '\0'));
}

TEST_F(BridgeTest, ScriptsWithoutResultAnswerEmpty) {
    // acctivemyapp's output is not its answer: the call is empty even when the helper prints. An
    // unknown script name also answers empty, without running anything.
    dir.script("170-acctivemyapp", "echo something");
    EXPECT_EQ(runtime->Bridge().Call("acctivemyapp"), "");
    EXPECT_EQ(runtime->Bridge().Call("noSuchScript"), "");
}

TEST_F(BridgeTest, FailuresAnswerTheEmptyText) {
    // Each case prepares the getAiVer helper in another way before the same call.
    struct Case {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"missing", [] {}},
        {"not executable", [&] { dir.file("168-getAiVer", "#!/bin/sh\necho 14\n"); }},
        {"non-zero exit", [&] { dir.script("168-getAiVer", "echo 14; exit 3"); }},
        {"killed", [&] { dir.script("168-getAiVer", "echo 14; kill -9 $$"); }},
        {"prints nothing", [&] { dir.script("168-getAiVer", "exit 0"); }},
    };
    for (const Case& c : cases) {
        // The helper is removed first, so no case sees the script left by the one before.
        std::filesystem::remove(dir / "168-getAiVer");
        c.prepare();
        testing::internal::CaptureStderr();
        EXPECT_EQ(runtime->Bridge().Call("getAiVer"), "") << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        // A helper that exits 0 with no output has not failed, so only the other cases must log a
        // line naming the helper file.
        if (std::string(c.what) != "prints nothing") {
            EXPECT_NE(err.find("168-getAiVer"), std::string::npos) << c.what << ": " << err;
        }
    }
}

// frontAppli has a non-zero time limit, so the call is cut off. The "partial" it already printed
// is discarded, and the answer is empty.
TEST_F(BridgeTest, AHangIsCutOffByTheTimeout) {
    dir.script("169-frontAppli", "echo partial; sleep 30");
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ(runtime->Bridge().Call("frontAppli"), "");
    std::string err = testing::internal::GetCapturedStderr();
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::seconds(10)); // far below the 30 s the script would take
    EXPECT_NE(err.find("no answer"), std::string::npos);
}

TEST_F(BridgeTest, ABackgroundChildDoesNotHoldTheCallOpen) {
    dir.script("172-gojs",
               "sleep 30 2>/dev/null &\necho done"); // holds our stdout pipe, not the test's stderr
    auto start = std::chrono::steady_clock::now();
    // gojs has no time limit, so the call must end when the script ends, even though the
    // background sleep still holds the output pipe. Otherwise it would wait the full 30 s.
    runtime->Bridge().Call("gojs", {std::string("/x.jsx")});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Sending the event runs the helper named appleevent with the class, the id and the creator as
// three separate arguments. Send gives false when that helper exits non-zero or is missing.
TEST_F(BridgeTest, TheActivateEventRunsAppleeventWithClassIdAndCreator) {
    recordArguments("appleevent");
    auto event = fw::NewAppleEvent("misc", "actv", "ART5");
    EXPECT_TRUE(event->Send());
    // The explicit length 15 is needed because the literal holds NULs; without it the string would
    // stop at the first one.
    EXPECT_EQ(ReadFile(dir / "args.bin"), std::string("misc\0actv\0ART5\0", 15));
    // The same event object can be sent again, and each Send runs the current helper anew.
    dir.script("appleevent", "exit 1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(event->Send());
    testing::internal::GetCapturedStderr();
    std::filesystem::remove(dir / "appleevent");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(event->Send());
    testing::internal::GetCapturedStderr();
}

TEST_F(BridgeTest, AFailureIsToldApartFromAnEmptyAnswer) {
    // TryCall tells the cases apart where Call does not. An empty string means the helper
    // succeeded with no output; nullopt means it is missing, failed, ran out of time or is an
    // unknown name.
    struct Case {
        const char* what;
        const char* body; // nullptr: no helper
        std::optional<std::string> answer;
    } cases[] = {
        {"empty answer", "exit 0", std::string()},
        {"an answer", "echo Finder", std::string("Finder")},
        {"missing", nullptr, std::nullopt},
        {"non-zero exit", "echo Illustrator; exit 1", std::nullopt},
        {"no answer in time", "echo Illustrator; sleep 30", std::nullopt},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "169-frontAppli");
        if (c.body != nullptr)
            dir.script("169-frontAppli", c.body);
        testing::internal::CaptureStderr();
        EXPECT_EQ(runtime->Bridge().TryCall("frontAppli"), c.answer) << c.what;
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(runtime->Bridge().TryCall("noSuchScript"), std::nullopt);
}

TEST_F(BridgeTest, AHelperAskedEverySecondIsReportedWhenItFailsAndWhenItAnswersAgain) {
    // The lambda makes `count` calls in a row, as a poll would, and returns what they wrote to
    // stderr. The `lines` lambda counts log lines by their newlines.
    auto ticks = [this](int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i)
            runtime->Bridge().Call("frontAppli");
        return testing::internal::GetCapturedStderr();
    };
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // For a polled helper only changes of state are logged: five calls on a missing helper give
    // one line.
    std::string err = ticks(5); // missing
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("169-frontAppli"), std::string::npos) << err;
    // Going from missing to exit status 2 keeps the failing state, so nothing new is logged.
    dir.script("169-frontAppli", "exit 2"); // failing another way: still the same failing state
    EXPECT_EQ(ticks(3), "");
    dir.script("169-frontAppli", "echo Illustrator");
    // The first success after failures logs once, as "answers again".
    err = ticks(4);
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("169-frontAppli answers again"), std::string::npos) << err;
    dir.script("169-frontAppli", "exit 1");
    // A new failure after a success logs once, with its exit status.
    err = ticks(3);
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("exit status 1"), std::string::npos) << err;
    // A script the user starts is reported at every failure.
    dir.script("172-gojs", "exit 1");
    // gojs is not polled, so each failure is logged: two calls give two lines.
    testing::internal::CaptureStderr();
    runtime->Bridge().Call("gojs", {std::string("/a.jsx")});
    runtime->Bridge().Call("gojs", {std::string("/b.jsx")});
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 2);
}

TEST_F(BridgeTest, AHungActivationIsCutOffAndTheEventIsNotReportedAsFailed) {
    // Both helpers would sleep 60 s, and each is cut off by its time limit, so the whole test
    // stays under 30 s.
    dir.script("170-acctivemyapp", "sleep 60");
    dir.script("appleevent", "sleep 60");
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ(runtime->Bridge().Call("acctivemyapp"), "");
    // Cut off, the event may have reached the host: not known to have failed, so not told as failed.
    EXPECT_TRUE(fw::NewAppleEvent("misc", "actv", "ART5")->Send());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)); // not the 2 × 60 s
    EXPECT_NE(err.find("170-acctivemyapp: no answer"), std::string::npos) << err;
    EXPECT_NE(err.find("appleevent: no answer"), std::string::npos) << err;
}

// The third argument of RunProcess is the time limit in ms, with 0 meaning none. Output past
// kMaxOutputBytes is still read, so the child never blocks on a full pipe; it is then dropped and
// outputCut is set.
TEST(Process, OutputBeyondTheBoundIsReadAndDropped) {
    // A program that writes 20 MB and ends: it is not left blocked on a full pipe, and 1 MB is kept.
    fw::ProcessResult big = fw::RunProcess("/bin/sh", {"-c", "head -c 20000000 /dev/zero"}, 0);
    EXPECT_TRUE(big.Succeeded()) << big.error;
    EXPECT_EQ(big.output.size(), fw::kMaxOutputBytes);
    EXPECT_TRUE(big.outputCut);
    EXPECT_EQ(big.output, std::string(fw::kMaxOutputBytes, '\0'));

    // A program that writes without end until its time is up.
    fw::ProcessResult endless = fw::RunProcess("/usr/bin/yes", {}, 300);
    EXPECT_TRUE(endless.timedOut);
    EXPECT_EQ(endless.output.size(), fw::kMaxOutputBytes);

    // A program that ends but leaves a child writing without end to its output: the call returns.
    auto start = std::chrono::steady_clock::now();
    // The backgrounded yes keeps writing to the pipe after sh exits. The call must still return,
    // with no more than the bound of output kept.
    fw::ProcessResult left = fw::RunProcess("/bin/sh", {"-c", "yes & echo started"}, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(left.Succeeded()) << left.error;
    EXPECT_LE(left.output.size(), fw::kMaxOutputBytes);

    // Unlike a bridge answer, RunProcess keeps the final newline.
    fw::ProcessResult small = fw::RunProcess("/bin/echo", {"small"}, 0);
    EXPECT_EQ(small.output, "small\n");
    EXPECT_FALSE(small.outputCut);
}

TEST(Process, StartDetachedReportsWhatCannotStart) {
    // A bare program name such as true starts; a path to nothing is reported as false.
    EXPECT_TRUE(fw::StartDetached("true", {}));
    EXPECT_FALSE(fw::StartDetached("/no/such/program", {}));
}

} // namespace
} // namespace korvane::test
