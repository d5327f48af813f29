// Start-up to the first painted window: the real `korvane` binary with a folder of 10 scripts against
// `startup_hello`, a Qt program with the same widgets and nothing of its own. Each is started afresh
// for every round, the two alternating, and timed from just before it is started to the moment its
// list is first painted, which each writes to standard error (korvane when KORVANE_REPORT_FIRST_PAINT
// is set) as the monotonic clock; then it is ended. Prints the median and min of the rounds and the
// ratio of the medians; passes or fails nothing.
//
//   build/bench/startup_bench [rounds]
// Runs on the display in the environment; with neither DISPLAY nor QT_QPA_PLATFORM set, on Qt's
// offscreen platform. Everything the palette reads and writes lives in a private temp folder: its
// settings (pointing at the scripts), its lock, and a bridge folder of fake helpers, so no host is
// needed.
#include "bench/Stats.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Stats;

long long MonotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

std::string Folder(const std::string& path, mode_t mode = 0755) {
    ::mkdir(path.c_str(), mode);
    return path;
}

// Ends a program this benchmark started, by its process id: asked first, then made to.
void End(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Starts `program` with `env` added, and returns milliseconds from just before the start to the
// first paint it reports; nothing when it reports none within 20 seconds.
std::optional<double> TimeToFirstPaint(const std::string& program, const std::vector<std::string>& env) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    long long start = MonotonicNs();
    pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& entry : env)
            ::putenv(const_cast<char*>(entry.c_str()));
        ::dup2(pipeFds[1], STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::optional<double> result;
    std::string seen;
    long long deadline = start + 20'000'000'000LL;
    while (!result && MonotonicNs() < deadline) {
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
        std::size_t at = seen.find("first-paint ");
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos)
            result = static_cast<double>(std::atoll(seen.c_str() + at + 12) - start) / 1e6;
    }
    End(pid);
    ::close(pipeFds[0]);
    if (!result)
        std::fprintf(stderr, "%s reported no first paint; its standard error:\n%s\n", program.c_str(),
                     seen.c_str());
    return result;
}

std::string OwnFolder() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/'));
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string bin = OwnFolder();
    const std::string korvane = bin + "/../korvane", hello = bin + "/startup_hello";

    char pattern[] = "/tmp/korvane-startup-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    const std::string config = Folder(root + "/config"), run = Folder(root + "/run", 0700);
    const std::string volume = Folder(root + "/volume"), scripts = Folder(root + "/scripts");
    const std::string bridge = Folder(root + "/bridge");
    for (int i = 1; i <= 10; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/Script %02d.jsx", i);
        WriteFile(scripts + name, "// nothing\n");
    }
    WriteFile(bridge + "/168-getAiVer", "#!/bin/sh\necho 14.0.0\n", 0755);
    WriteFile(bridge + "/169-frontAppli", "#!/bin/sh\necho Illustrator\n", 0755);
    WriteFile(bridge + "/170-acctivemyapp", "#!/bin/sh\nexit 0\n", 0755);
    WriteFile(bridge + "/appleevent", "#!/bin/sh\nexit 0\n", 0755);
    const std::string settings = "100\n100\n150\n200\n" + scripts + "\n";

    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config,    "XDG_RUNTIME_DIR=" + run,
                                    "KORVANE_VOLUME=" + volume,     "KORVANE_BRIDGE=" + bridge,
                                    "KORVANE_REPORT_FIRST_PAINT=1", "LANG=C.UTF-8"};
    std::string platform = "the display in the environment";
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
        env.push_back("QT_QPA_PLATFORM=offscreen");
        platform = "the offscreen platform";
    }

    Stats ours, yardstick;
    for (int round = 0; round < rounds; ++round) {
        WriteFile(config + "/korvane.pref", settings); // as the palette finds it, whatever it wrote last
        std::optional<double> a = TimeToFirstPaint(hello, env);
        std::optional<double> b = TimeToFirstPaint(korvane, env);
        if (!a || !b)
            return 1;
        yardstick.add(*a);
        ours.add(*b);
    }
    std::printf("start-up to the first painted window, 10 scripts, %d rounds on %s:\n", rounds,
                platform.c_str());
    std::printf(
        "  korvane %6.1f ms (min %6.1f)  hello-world %6.1f ms (min %6.1f)  ratio %.2f (goal <= 1.25)\n",
        ours.median(), ours.min(), yardstick.median(), yardstick.min(), ours.median() / yardstick.median());
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
