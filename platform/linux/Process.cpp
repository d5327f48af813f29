// RunProcess and StartDetached on posix_spawn.
#include "framework/Process.h"

#include "QuitSignals.h" // the framework's own, beside it

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fw {
namespace {

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

bool HasNul(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.find('\0') != std::string::npos)
        return true;
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos)
            return true;
    }
    return false;
}

using Clock = std::chrono::steady_clock;

// Signals whose handling a child starts with afresh, whatever ours is.
constexpr int kResetSignals[] = {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP, SIGCHLD};

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs) {
    ProcessResult result;
    if (HasNul(program, arguments)) {
        result.error = "an argument holds a NUL byte";
        return result;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that a timeout ends whatever it started as well.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : kResetSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<char*> argv = Argv(program, arguments);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        result.error = std::strerror(spawned);
        return result;
    }
    result.started = true;

    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto remaining = [&] {
        if (timeoutMs <= 0)
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<long long>(left, 0));
    };

    // Wait for the program's end, collecting its output meanwhile. The end is looked for in short
    // steps rather than at the end of its output: a program may leave children behind that keep the
    // output open, or close it and go on running.
    constexpr int kStepMs = 20;
    int status = 0;
    bool reaped = false;
    bool open = true;
    char buffer[65536];
    auto keep = [&](ssize_t got) {
        std::size_t room = kMaxOutputBytes - result.output.size();
        auto size = static_cast<std::size_t>(got);
        result.output.append(buffer, std::min(size, room));
        if (size > room)
            result.outputCut = true;
    };
    // What is left in the pipe once the program has ended. Something it left running may write on
    // without end: the rest is read only up to a bound, then the pipe is closed on it.
    auto drain = [&] {
        std::size_t drained = 0;
        for (pollfd descriptor{out[0], POLLIN, 0};
             open && drained <= kMaxOutputBytes && ::poll(&descriptor, 1, 0) > 0;) {
            ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            keep(got);
            drained += static_cast<std::size_t>(got);
        }
    };
    bool givenUp = false;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            reaped = true;
            drain();
            break;
        }
        if (done < 0 && errno != EINTR) {
            result.error = std::strerror(errno);
            break;
        }
        int left = remaining();
        if (left == 0) {
            result.timedOut = true;
            result.error = "no answer within " + std::to_string(timeoutMs) + " ms";
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (linuxplatform::QuitSignalArrived()) {
            // The user asked the palette to quit: stop waiting. A question (with a time limit) is
            // ended; a script handed on runs its course without us.
            givenUp = true;
            result.error = "given up: the palette is quitting";
            if (timeoutMs > 0) {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
            break;
        }
        int step = left < 0 ? kStepMs : std::min(left, kStepMs);
        pollfd descriptors[2] = {{open ? out[0] : -1, POLLIN, 0},
                                 {linuxplatform::QuitSignalDescriptor(), POLLIN, 0}};
        if (!open)
            step = std::min(step, 2);
        if (::poll(descriptors, 2, step) > 0 && (descriptors[0].revents & (POLLIN | POLLHUP)) != 0) {
            ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got > 0)
                keep(got);
            else if (got == 0 || errno != EINTR)
                open = false;
        }
    }
    ::close(out[0]);
    if (!result.timedOut && !givenUp && reaped) {
        result.exitedNormally = WIFEXITED(status);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!result.exitedNormally)
            result.error = "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        else if (result.exitCode != 0)
            result.error = "exit status " + std::to_string(result.exitCode);
    }
    return result;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    if (HasNul(program, arguments))
        return false;
    std::vector<char*> argv = Argv(program, arguments);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Two forks: the program's parent ends at once, so the program belongs to init and never lingers
    // as a zombie of ours. Between fork and exec only async-signal-safe calls are made.
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : kResetSignals)
            ::signal(signal, SIG_DFL);
        if (devNull >= 0)
            ::dup2(devNull, 0);
        ::execvp(argv[0], argv.data());
        int error = errno;
        [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (child < 0) {
        ::close(report[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; an error number arrives when exec failed.
    int error = 0;
    ssize_t got = ::read(report[0], &error, sizeof error);
    ::close(report[0]);
    return got <= 0;
}

} // namespace fw
