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
#include <utility>

extern char** environ;

namespace fw {
namespace {

// A descriptor of ours, closed when it goes: every way out of a call gives its descriptors back.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int number) : m_number(number) {}
    ~Descriptor() { Close(); }
    Descriptor(Descriptor&& other) noexcept : m_number(std::exchange(other.m_number, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            m_number = std::exchange(other.m_number, -1);
        }
        return *this;
    }

    int Get() const { return m_number; }
    void Close() {
        if (m_number >= 0)
            ::close(m_number);
        m_number = -1;
    }

private:
    int m_number = -1;
};

struct Pipe {
    Descriptor read, write;
};

// A new pipe; the error number when none could be made. Both ends close on exec, so that no program
// we start holds a pipe meant for another.
int MakePipe(Pipe* pipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    pipe->read = Descriptor(ends[0]);
    pipe->write = Descriptor(ends[1]);
    return 0;
}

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

// What a child of RunProcess starts with: standard input empty, standard output the pipe, a process
// group of its own and the signals as a fresh program has them.
class SpawnSetup {
public:
    explicit SpawnSetup(int output) {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&m_actions, output, 1);
        posix_spawnattr_init(&m_attributes);
        // Its own process group, so that a timeout ends whatever it started as well.
        posix_spawnattr_setflags(&m_attributes,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&m_attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : kResetSignals)
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Starts the program; 0, or the error number of what failed (exec's own included).
    int Spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid) const {
        std::vector<char*> argv = Argv(program, arguments);
        return ::posix_spawn(pid, program.c_str(), &m_actions, &m_attributes, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// A program's standard output as it arrives: the first kMaxOutputBytes are kept in the result.
class OutputReader {
public:
    OutputReader(Descriptor pipe, ProcessResult& result) : m_pipe(std::move(pipe)), m_result(result) {}

    // The descriptor to wait on; -1 once the output has ended, which poll passes over.
    int ToPoll() const { return m_open ? m_pipe.Get() : -1; }
    bool Open() const { return m_open; }

    // Reads what poll announced. The end of the output is not the program's end (see WaitForEnd): it
    // only stops the output being waited on.
    void ReadSome() {
        ssize_t got = ::read(m_pipe.Get(), m_buffer, sizeof m_buffer);
        if (got > 0)
            Keep(got);
        else if (got == 0 || errno != EINTR)
            m_open = false;
    }

    // What is left in the pipe once the program has ended. Something it left running may write on
    // without end: the rest is read only up to a bound, then the pipe is closed on it.
    void Drain() {
        std::size_t drained = 0;
        for (pollfd descriptor{m_pipe.Get(), POLLIN, 0};
             m_open && drained <= kMaxOutputBytes && ::poll(&descriptor, 1, 0) > 0;) {
            ssize_t got = ::read(m_pipe.Get(), m_buffer, sizeof m_buffer);
            if (got <= 0)
                break;
            Keep(got);
            drained += static_cast<std::size_t>(got);
        }
    }

private:
    void Keep(ssize_t got) {
        std::size_t room = kMaxOutputBytes - m_result.output.size();
        auto size = static_cast<std::size_t>(got);
        m_result.output.append(m_buffer, std::min(size, room));
        if (size > room)
            m_result.outputCut = true;
    }

    Descriptor m_pipe;
    ProcessResult& m_result;
    bool m_open = true;
    char m_buffer[65536];
};

// Ends the program and what it started in its group, and reaps it.
void KillAndReap(pid_t pid, int* status) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// How the wait for a program came to its end.
enum class Ending { Exited, WaitFailed, TimedOut, GivenUp };

struct Waited {
    Ending ending = Ending::Exited;
    int status = 0;    // as waitpid gave it, when the program was reaped
    int waitError = 0; // with WaitFailed
};

// Waits for the program's end, collecting its output meanwhile. The end is looked for in short
// steps rather than at the end of its output: a program may leave children behind that keep the
// output open, or close it and go on running.
Waited WaitForEnd(pid_t pid, int timeoutMs, OutputReader& output) {
    constexpr int kStepMs = 20;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto remaining = [&] {
        if (timeoutMs <= 0)
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<long long>(left, 0));
    };
    Waited waited;
    for (;;) {
        pid_t done = ::waitpid(pid, &waited.status, WNOHANG);
        if (done == pid) {
            output.Drain();
            waited.ending = Ending::Exited;
            return waited;
        }
        if (done < 0 && errno != EINTR) {
            waited.ending = Ending::WaitFailed;
            waited.waitError = errno;
            return waited;
        }
        int left = remaining();
        if (left == 0) {
            KillAndReap(pid, &waited.status);
            waited.ending = Ending::TimedOut;
            return waited;
        }
        if (linuxplatform::QuitSignalArrived()) {
            // The user asked the palette to quit: stop waiting. A question (with a time limit) is
            // ended; a script handed on runs its course without us.
            if (timeoutMs > 0)
                KillAndReap(pid, &waited.status);
            waited.ending = Ending::GivenUp;
            return waited;
        }
        int step = left < 0 ? kStepMs : std::min(left, kStepMs);
        if (!output.Open())
            step = std::min(step, 2);
        pollfd descriptors[2] = {{output.ToPoll(), POLLIN, 0},
                                 {linuxplatform::QuitSignalDescriptor(), POLLIN, 0}};
        if (::poll(descriptors, 2, step) > 0 && (descriptors[0].revents & (POLLIN | POLLHUP)) != 0)
            output.ReadSome();
    }
}

// The result's account of how the program ended.
void RecordEnding(const Waited& waited, int timeoutMs, ProcessResult& result) {
    switch (waited.ending) {
    case Ending::WaitFailed:
        result.error = std::strerror(waited.waitError);
        return;
    case Ending::TimedOut:
        result.timedOut = true;
        result.error = "no answer within " + std::to_string(timeoutMs) + " ms";
        return;
    case Ending::GivenUp:
        result.error = "given up: the palette is quitting";
        return;
    case Ending::Exited:
        break;
    }
    int status = waited.status;
    result.exitedNormally = WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!result.exitedNormally)
        result.error = "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    else if (result.exitCode != 0)
        result.error = "exit status " + std::to_string(result.exitCode);
}

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs) {
    ProcessResult result;
    if (HasNul(program, arguments)) {
        result.error = "an argument holds a NUL byte";
        return result;
    }
    Pipe out;
    if (int error = MakePipe(&out); error != 0) {
        result.error = std::strerror(error);
        return result;
    }
    pid_t pid = 0;
    int spawned = SpawnSetup(out.write.Get()).Spawn(program, arguments, &pid);
    // Only the program holds the writing end now, so its output ends when the program's copies go.
    out.write.Close();
    if (spawned != 0) {
        result.error = std::strerror(spawned);
        return result;
    }
    result.started = true;
    OutputReader output(std::move(out.read), result);
    RecordEnding(WaitForEnd(pid, timeoutMs, output), timeoutMs, result);
    return result;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
    if (HasNul(program, arguments))
        return false;
    std::vector<char*> argv = Argv(program, arguments);
    Pipe report;
    if (MakePipe(&report) != 0)
        return false;
    Descriptor devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // Two forks: the program's parent ends at once, so the program belongs to init and never lingers
    // as a zombie of ours. Between fork and exec only async-signal-safe calls are made, and the
    // children leave by _exit, so no destructor of ours runs in them.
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
        if (devNull.Get() >= 0)
            ::dup2(devNull.Get(), 0);
        ::execvp(argv[0], argv.data());
        int error = errno;
        [[maybe_unused]] auto written = ::write(report.write.Get(), &error, sizeof error);
        ::_exit(127);
    }
    report.write.Close();
    devNull.Close();
    if (child < 0)
        return false;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec; an error number arrives when exec failed.
    int error = 0;
    ssize_t got = ::read(report.read.Get(), &error, sizeof error);
    return got <= 0;
}

} // namespace fw
