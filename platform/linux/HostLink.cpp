// Frames, the private socket folder and the palette's side of a request to the host.
#include "platform/linux/HostLink.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane::hostlink {
namespace {

using Clock = std::chrono::steady_clock;

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Checks that `path` is a folder of the user's own that nobody else can enter; makes it first when
// asked to and it is missing.
bool UsableFolder(const std::string& path, bool create, std::string* why) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || !create) {
            *why = Errno(path);
            return false;
        }
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            *why = Errno("cannot make " + path);
            return false;
        }
        if (::lstat(path.c_str(), &info) != 0) {
            *why = Errno(path);
            return false;
        }
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        *why = path + " is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *why = path + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        *why = path + " is open to other users";
        return false;
    }
    return true;
}

// The private folder in `base` whose name is `prefix` and six letters or digits (as mkdtemp makes
// them) that comes first by name; nothing when there is none.
std::optional<std::string> FirstPrivateFolder(const std::string& base, const std::string& prefix) {
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<std::string> first;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix ||
            !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        std::string path = base + "/" + std::string(name);
        std::string ignored;
        if ((!first || path < *first) && UsableFolder(path, false, &ignored))
            first = path;
    }
    ::closedir(dir);
    return first;
}

// Waits until `fd` is ready for `events` or the deadline passes; false on timeout or error, and when
// `interruptFd` becomes readable first (`interrupted` is then set).
bool WaitFor(int fd, short events, std::optional<Clock::time_point> deadline, int interruptFd,
             bool& interrupted) {
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            waitMs = static_cast<int>(left);
        }
        pollfd entries[2] = {{fd, events, 0}, {interruptFd, POLLIN, 0}};
        int ready = ::poll(entries, 2, waitMs);
        if (ready > 0 && entries[1].revents != 0) {
            interrupted = true;
            return false;
        }
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::string Frame(std::string_view payload) {
    auto size = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(4 + payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<char>((size >> shift) & 0xff));
    frame.append(payload);
    return frame;
}

Taken TakeFrame(std::string_view buffer) {
    Taken taken;
    if (buffer.size() < 4)
        return taken;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size = (size << 8) | static_cast<unsigned char>(buffer[i]);
    if (size > kMaxPayload) {
        taken.status = Taken::TooLong;
        return taken;
    }
    if (buffer.size() - 4 < size)
        return taken;
    taken.status = Taken::Complete;
    taken.payload.assign(buffer.substr(4, size));
    taken.consumed = 4 + size;
    return taken;
}

std::optional<std::string> PrivateFolder(bool create, std::string* why, std::string* notice) {
    std::string ignored;
    std::string& reason = why ? *why : ignored;
    // Where the folder goes: the user's runtime folder when it is private itself (else the folder
    // inside it could be swapped), else /tmp.
    std::string base = "/tmp";
    std::string name = "korvane-" + std::to_string(::geteuid());
    std::string runtimeRefused;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        if (UsableFolder(runtime, false, &runtimeRefused)) {
            base = runtime;
            name = "korvane";
        } else {
            runtimeRefused = "XDG_RUNTIME_DIR is not used: " + runtimeRefused;
        }
    }
    std::string folder = base + "/" + name;
    struct stat info {};
    if (!create && ::lstat(folder.c_str(), &info) != 0 && errno == ENOENT) {
        reason = Errno(folder); // none made yet: nothing runs there
        return std::nullopt;
    }
    std::string refused;
    if (UsableFolder(folder, create, &refused)) {
        if (notice != nullptr && !runtimeRefused.empty())
            *notice = runtimeRefused + "; using " + folder;
        return folder;
    }
    // Another user's folder, a link, or a folder open to others is never used: a fresh one of this
    // user's own beside it is, the same for every later start as the first of its kind by name.
    std::optional<std::string> fresh = FirstPrivateFolder(base, name + "-");
    if (!fresh && create) {
        std::string pattern = base + "/" + name + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            reason = refused + "; " + Errno("cannot make a private folder in " + base);
            return std::nullopt;
        }
        fresh = FirstPrivateFolder(base,
                                   name + "-"); // one made at the same moment by another start may come first
    }
    if (!fresh) {
        reason = refused;
        return std::nullopt;
    }
    if (notice != nullptr)
        *notice = (runtimeRefused.empty() ? std::string() : runtimeRefused + "; ") + refused + "; using " +
                  *fresh + " instead";
    return fresh;
}

std::optional<std::string> SocketPath(bool create, std::string* why, std::string* notice) {
    std::optional<std::string> folder = PrivateFolder(create, why, notice);
    if (!folder)
        return std::nullopt;
    return *folder + "/host.sock";
}

std::optional<std::string> Ask(Request request, std::string_view argument, int timeoutMs, std::string* why,
                               int interruptFd, Failure* failure) {
    bool interrupted = false;
    std::string ignored;
    std::string& reason = why ? *why : ignored;
    Failure ignoredFailure;
    Failure& kind = failure ? *failure : ignoredFailure;
    std::optional<Clock::time_point> deadline;
    if (timeoutMs > 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (argument.find('\0') != std::string_view::npos) {
        reason = "the path holds a NUL byte";
        kind = {Failure::BadPath, {}};
        return std::nullopt;
    }
    if (argument.size() + 1 > kMaxPayload) {
        reason = "the path is too long";
        kind = {Failure::BadPath, {}};
        return std::nullopt;
    }
    kind = {Failure::NoHost, {}}; // until the host is reached
    std::optional<std::string> path = SocketPath(false, &reason);
    if (!path)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path->size() >= sizeof address.sun_path) {
        reason = "socket path too long: " + *path;
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path->c_str(), path->size() + 1);

    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        reason = Errno("socket");
        return std::nullopt;
    }
    // A local connect does not wait: it either reaches a listening host or fails at once (no host,
    // a socket file left by a dead host, a backlog that is full).
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        reason = Errno("no host on " + *path);
        return std::nullopt;
    }
    kind = {Failure::NoAnswer, {}}; // the host is there; what fails from now on is its answer

    std::string payload(1, static_cast<char>(request));
    payload.append(argument);
    const std::string frame = Frame(payload);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        if (!WaitFor(socket.get(), POLLOUT, deadline, interruptFd, interrupted)) {
            reason = interrupted ? "given up: the palette is quitting"
                                 : "the host did not take the request in time";
            if (interrupted)
                kind = {Failure::GivenUp, {}};
            return std::nullopt;
        }
        ssize_t n = ::send(socket.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            reason = Errno("sending to the host");
            return std::nullopt;
        }
        sent += static_cast<std::size_t>(n);
    }

    std::string received;
    char chunk[4096];
    for (;;) {
        Taken taken = TakeFrame(received);
        if (taken.status == Taken::TooLong) {
            reason = "the host's reply is too long";
            return std::nullopt;
        }
        if (taken.status == Taken::Complete) {
            if (taken.payload.empty() ||
                (taken.payload[0] != kReplyOk && taken.payload[0] != kReplyRefused)) {
                reason = "the host's reply is not well formed";
                return std::nullopt;
            }
            if (taken.payload[0] == kReplyRefused) {
                reason = "the host refused: " + taken.payload.substr(1);
                kind = {Failure::Refused, taken.payload.substr(1)};
                return std::nullopt;
            }
            return taken.payload.substr(1);
        }
        if (!WaitFor(socket.get(), POLLIN, deadline, interruptFd, interrupted)) {
            reason = interrupted ? "given up: the palette is quitting" : "the host did not answer in time";
            if (interrupted)
                kind = {Failure::GivenUp, {}};
            return std::nullopt;
        }
        ssize_t n = ::recv(socket.get(), chunk, sizeof chunk, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            reason = Errno("reading from the host");
            return std::nullopt;
        }
        if (n == 0) {
            reason = "the host closed the connection without answering";
            return std::nullopt;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string JournalRecord(std::string_view kind, std::string_view path) {
    std::string record(kind);
    record += ' ';
    record += std::to_string(path.size());
    record += ' ';
    record.append(path);
    record += '\n';
    return record;
}

} // namespace korvane::hostlink
