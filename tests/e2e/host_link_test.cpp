// The platform bridge's host requests against the real korvane-host (on Qt's offscreen platform):
// paths arrive byte for byte, malformed requests are refused without harm, and every way of the host
// being absent ends in the empty text rather than a hang.
#include "app/Runtime.h"
#include "bridge/Bridge.h"
#include "framework/Process.h"
#include "platform/linux/HostLink.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

template <typename Condition> bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A raw connection to the socket: sends `bytes` and reads until the host closes.
std::string Exchange(const std::string& socketPath, const std::string& bytes) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "(no connection)";
    }
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char chunk[512];
    ssize_t n;
    while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0)
        reply.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

class HostLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KORVANE_BRIDGE");
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::chmod(runtime.path().c_str(), 0700);
        program = std::make_unique<Runtime>();
    }
    void TearDown() override {
        stopHost(SIGTERM);
        program.reset();
    }
    std::unique_ptr<Runtime> program;

    std::string socketPath() const { return runtime / "korvane/host.sock"; }
    std::string journal() const { return runtime / "journal.txt"; }

    // Starts korvane-host and waits until it answers.
    void startHost(std::vector<std::string> options = {}, rlim_t maxFiles = 0) {
        std::vector<std::string> words = {KORVANE_HOST_PATH, "--journal", journal()};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // A file descriptor limit for the host alone: set around its start, which it inherits.
        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        if (maxFiles > 0) {
            rlimit limited{maxFiles, saved.rlim_max};
            ::setrlimit(RLIMIT_NOFILE, &limited);
        }
        int spawned = ::posix_spawn(&m_host, argv[0], nullptr, nullptr, argv.data(), environ);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        ASSERT_EQ(spawned, 0);
        ASSERT_TRUE(WaitUntil([&] {
            return hostlink::Ask(hostlink::Request::Version, "", 1000, nullptr).has_value();
        })) << "korvane-host did not start";
    }
    void stopHost(int signal) {
        if (m_host <= 0)
            return;
        ::kill(m_host, signal);
        ::waitpid(m_host, nullptr, 0);
        m_host = 0;
    }

    TempDir runtime;
    pid_t m_host = 0;
};

TEST_F(HostLinkTest, VersionComesFromTheHost) {
    startHost({"--version", "15.1.0"});
    EXPECT_EQ(program->Bridge().Call("getAiVer"), "15.1.0");
}

TEST_F(HostLinkTest, ScriptPathsReachTheHostByteForByte) {
    startHost();
    struct Case {
        const char* script;
        const char* kind;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"goas", "goas", "/tmp/plain.scpt"},
        {"gojs", "gojs", "/tmp/a b/'single' \"double\" $(touch x) `id`;|&.jsx"},
        {"gojs", "gojs", "/tmp/line one\nline two.jsx"},
        {"goas", "goas", "/tmp/スクリプト/こんにちは.scpt"},
        {"gojs", "gojs", std::string("/tmp/not utf-8 \xff\xfe\x80.js")},
        {"gojs", "gojs", "/tmp/ends with a newline\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        program->Bridge().Call(c.script, {c.path});
        expected += hostlink::JournalRecord(c.kind, c.path);
    }
    EXPECT_EQ(Slurp(journal()), expected);
}

TEST_F(HostLinkTest, MalformedRequestsAreRefusedAndTheHostGoesOn) {
    startHost();
    const std::vector<std::pair<const char*, std::string>> requests = {
        {"empty payload", hostlink::Frame("")},
        {"unknown kind", hostlink::Frame("Xsomething")},
        {"version with an argument", hostlink::Frame("Vextra")},
        {"relative path", hostlink::Frame("Jrelative/path.jsx")},
        {"empty path", hostlink::Frame("A")},
        {"NUL in the path", hostlink::Frame(std::string("J/tmp/a\0b.jsx", 13))},
        {"two frames", hostlink::Frame("V") + hostlink::Frame("V")},
        {"length beyond the limit", std::string("\x7f\xff\xff\xff", 4) + "J/x"},
    };
    for (const auto& [what, bytes] : requests) {
        std::string reply = Exchange(socketPath(), bytes);
        hostlink::Taken taken = hostlink::TakeFrame(reply);
        ASSERT_EQ(taken.status, hostlink::Taken::Complete) << what;
        EXPECT_EQ(taken.payload.substr(0, 1), std::string(1, hostlink::kReplyRefused)) << what;
    }
    // A frame cut short gets no answer but does not stop the host either.
    EXPECT_EQ(Exchange(socketPath(), std::string("\0\0\0\x10J/tm", 8)), "");
    EXPECT_EQ(program->Bridge().Call("getAiVer"), "14.0.0");
    EXPECT_EQ(Slurp(journal()), "");
}

TEST_F(HostLinkTest, NoHostGivesTheEmptyText) {
    // Never started, so no socket.
    EXPECT_EQ(program->Bridge().Call("getAiVer"), "");
    EXPECT_EQ(program->Bridge().Call("gojs", {std::string("/tmp/a.jsx")}), "");
    // A socket file left behind by a host that was killed.
    startHost();
    stopHost(SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(socketPath()));
    EXPECT_EQ(program->Bridge().Call("getAiVer"), "");
    EXPECT_EQ(program->Bridge().Call("goas", {std::string("/tmp/a.scpt")}), "");
    // A new host takes the stale socket's place.
    startHost({"--version", "16.0.0"});
    EXPECT_EQ(program->Bridge().Call("getAiVer"), "16.0.0");
}

TEST_F(HostLinkTest, WhyAScriptDidNotRunIsTold) {
    using Status = bridge::RunOutcome::Status;
    const std::optional<bridge::RunOutcome> kNoHost = bridge::RunOutcome{Status::Absent, {}};
    auto failure = [this](const char* script, const std::string& path) {
        return program->Bridge().CallTelling(script, {path}).why;
    };
    EXPECT_EQ(failure("gojs", "/tmp/a.jsx"), kNoHost); // never started
    startHost();
    EXPECT_EQ(failure("gojs", "/tmp/a.jsx"), std::nullopt); // it ran
    EXPECT_EQ(failure("goas", "/tmp/a.scpt"), std::nullopt);
    EXPECT_EQ(failure("gojs", "relative.jsx"),
              (bridge::RunOutcome{Status::Refused, "a script path must be absolute and hold no NUL byte"}));
    EXPECT_EQ(failure("gojs", std::string("/tmp/a\0b.jsx", 12)), (bridge::RunOutcome{Status::NotPassable, {}}));
    stopHost(SIGKILL); // its socket file stays behind
    EXPECT_EQ(failure("goas", "/tmp/a.scpt"), kNoHost);
}

TEST_F(HostLinkTest, ASecondHostDoesNotTakeOverALiveOne) {
    startHost();
    fw::ProcessResult second = fw::RunProcess(KORVANE_HOST_PATH, {"--journal", journal()}, 20000);
    EXPECT_FALSE(second.timedOut);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_EQ(program->Bridge().Call("getAiVer"), "14.0.0");
}

TEST_F(HostLinkTest, AHostThatDiesWhileRunningAScriptEndsTheWait) {
    startHost({"--run-ms", "600000"});
    auto call = std::async(std::launch::async, [this] {
        return program->Bridge().CallTelling("gojs", {std::string("/tmp/long.jsx")});
    });
    ASSERT_TRUE(WaitUntil([&] { return !Slurp(journal()).empty(); })) << "the host never got the script";
    EXPECT_EQ(call.wait_for(300ms), std::future_status::timeout) << "the call did not wait for the script";
    stopHost(SIGKILL);
    ASSERT_EQ(call.wait_for(20s), std::future_status::ready) << "the call still waits for a dead host";
    bridge::Outcome outcome = call.get();
    EXPECT_EQ(outcome.result, "");
    EXPECT_EQ(outcome.why, (bridge::RunOutcome{bridge::RunOutcome::Status::NoAnswer, {}}));
}

TEST_F(HostLinkTest, AHostThatNeverAnswersIsCutOff) {
    // A listening socket whose owner never reads or replies.
    ASSERT_TRUE(hostlink::SocketPath(true, nullptr).has_value());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    auto call = std::async(std::launch::async, [this] { return program->Bridge().Call("getAiVer"); });
    ASSERT_EQ(call.wait_for(30s), std::future_status::ready) << "getAiVer has no time limit";
    EXPECT_EQ(call.get(), "");
    ::close(fd);
}

// A connection to the host's socket that is not yet used; -1 when none could be made.
int Connect(const std::string& socketPath) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long ResidentKilobytes(pid_t pid) {
    std::string status = Slurp("/proc/" + std::to_string(pid) + "/status");
    auto at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

TEST_F(HostLinkTest, AHostOutOfFileDescriptorsListensAgainOnceItHasSome) {
    startHost({}, 64);
    // More connections than the host has descriptors for, one at a time so that the host accepts
    // each: once accepting fails, the toolkit closes the server and connecting fails too.
    std::vector<int> clients;
    for (int fd; clients.size() < 200 && (fd = Connect(socketPath())) >= 0;) {
        clients.push_back(fd);
        std::this_thread::sleep_for(5ms);
    }
    for (int fd : clients)
        ::close(fd);
    ASSERT_LT(clients.size(), 200u) << "the host never ran out of descriptors";
    EXPECT_TRUE(WaitUntil([&] { return program->Bridge().Call("getAiVer") == "14.0.0"; }))
        << "the host no longer answers on its socket";
    EXPECT_TRUE(std::filesystem::exists(socketPath()));
}

TEST_F(HostLinkTest, AClientThatSendsWithoutEndDoesNotGrowTheHost) {
    startHost({"--run-ms", "600000"});
    long before = ResidentKilobytes(m_host);
    ASSERT_GT(before, 0);
    int fd = Connect(socketPath());
    ASSERT_GE(fd, 0);
    // A whole request first, so that the script "runs" and the connection stays open, then 256 MB
    // more, for as long as the host takes them (or 20 s).
    std::string frame = hostlink::Frame("J/tmp/long.jsx");
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
    ASSERT_TRUE(WaitUntil([&] { return !Slurp(journal()).empty(); }));
    const std::string block(1 << 20, 'x');
    std::size_t sent = 0;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    auto stalledSince = std::chrono::steady_clock::now();
    while (sent < (256u << 20) && std::chrono::steady_clock::now() < deadline) {
        ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            stalledSince = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() - stalledSince > 2s)
            break; // the host takes no more
        std::this_thread::sleep_for(5ms);
    }
    long after = ResidentKilobytes(m_host);
    ::close(fd);
    EXPECT_LT(after - before, 32 * 1024)
        << "sent " << (sent >> 20) << " MB; the host grew from " << before << " kB to " << after << " kB";
    EXPECT_EQ(program->Bridge().Call("getAiVer"), "14.0.0");
}

// A thousand connections that each send most of a request and then wait: what the host keeps for
// them is bounded (the oldest are dropped), it still answers meanwhile, and it stays small after.
TEST_F(HostLinkTest, ManyUnfinishedRequestsDoNotGrowTheHost) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back (its quarantine) so that a use after free is caught: the
    // host would grow by that, not by what it keeps.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string saved = options != nullptr ? options : "";
    ::setenv("ASAN_OPTIONS", (saved + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
    startHost();
    ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
#else
    startHost();
#endif
    const long before = ResidentKilobytes(m_host);
    ASSERT_GT(before, 0);
    // All but the last 1 KB of a request of the greatest size.
    std::string frame = hostlink::Frame("J/" + std::string(hostlink::kMaxPayload - 2, 'x'));
    frame.resize(frame.size() - 1024);
    std::vector<int> clients;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (clients.size() < 1000 && std::chrono::steady_clock::now() < deadline) {
        int fd = Connect(socketPath());
        if (fd < 0) {
            std::this_thread::sleep_for(2ms); // the host takes its connections from the queue
            continue;
        }
        clients.push_back(fd);
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    std::this_thread::sleep_for(1s); // the host reads what was sent
    const long during = ResidentKilobytes(m_host);
    const std::string version = program->Bridge().Call("getAiVer");
    for (int fd : clients)
        ::close(fd);
    ASSERT_EQ(clients.size(), 1000u) << "too few connections made";
    EXPECT_LT(during - before, 32 * 1024)
        << clients.size() << " connections; the host grew from " << before << " kB to " << during << " kB";
    EXPECT_EQ(version, "14.0.0") << "the host did not answer while they waited";
}

// A socket folder that is not the user's private one (squatted, open to others, a link) is never
// used: the host and the palette both take the same fresh private folder instead, and find each other.
TEST_F(HostLinkTest, TheSocketFolderMustBePrivate) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
    };
    const std::vector<Case> cases = {
        {"open to the group",
         [](const std::string& folder) {
             std::filesystem::create_directory(folder);
             ::chmod(folder.c_str(), 0750);
         }},
        {"a link to a folder",
         [this](const std::string& folder) {
             std::filesystem::create_directory(runtime / "elsewhere");
             ::chmod((runtime / "elsewhere").c_str(), 0700);
             std::filesystem::create_directory_symlink(runtime / "elsewhere", folder);
         }},
        {"a file", [](const std::string& folder) { std::ofstream(folder) << "x"; }},
    };
    for (const Case& c : cases) {
        for (const auto& entry : std::filesystem::directory_iterator(runtime.path()))
            std::filesystem::remove_all(entry.path());
        c.prepare(runtime / "korvane");
        startHost();
        EXPECT_EQ(program->Bridge().Call("getAiVer"), "14.0.0") << c.what;
        std::optional<std::string> socket = hostlink::SocketPath(false, nullptr);
        ASSERT_TRUE(socket.has_value()) << c.what;
        EXPECT_EQ(socket->rfind(runtime / "korvane-", 0), 0u) << c.what << ": " << *socket;
        EXPECT_FALSE(std::filesystem::exists(runtime / "elsewhere/host.sock")) << c.what;
        stopHost(SIGTERM);
    }
    for (const auto& entry : std::filesystem::directory_iterator(runtime.path()))
        std::filesystem::remove_all(entry.path());
    ASSERT_TRUE(hostlink::SocketPath(true, nullptr).has_value());
    struct stat info {};
    ASSERT_EQ(::stat((runtime / "korvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FrontApplication, NoXServerGivesTheEmptyText) {
    ::setenv("DISPLAY", ":31999", 1);
    ::unsetenv("KORVANE_BRIDGE");
    Runtime runtime;
    EXPECT_EQ(runtime.Bridge().Call("frontAppli"), "");
    EXPECT_EQ(runtime.Bridge().Call("frontAppli"), "");
    EXPECT_FALSE(runtime.Bridge().SendAppleEvent("misc", "actv", "ART5"));
}

} // namespace
} // namespace korvane::test
