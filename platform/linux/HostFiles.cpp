// The files passed to and from a host: read without following links, replaced in one step.
#include "platform/linux/HostFiles.h"

#include "framework/FolderItem.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane::bridge {

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t most) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        text.emplace();
        char buffer[16384];
        for (;;) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            text->append(buffer, static_cast<std::size_t>(got));
            if (text->size() > most)
                text->erase(0, text->size() - most);
        }
    }
    ::close(fd);
    return text;
}

bool ReplaceFile(const std::string& path, std::string_view text, std::string* why) {
    if (std::optional<std::string> old = ReadSmallFile(path, text.size() + 1); old && *old == text)
        return true;
    // The new text goes to a file of a name made now (".<name>.XXXXXX" beside it), never to a name
    // given beforehand: whatever of the user's lies beside the file is neither opened nor removed.
    std::size_t slash = path.rfind('/');
    std::string partial = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    int fd = ::mkostemp(partial.data(), O_CLOEXEC);
    bool ok = fd >= 0 && fw::WriteAll(fd, text);
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (ok && ::rename(partial.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        if (why)
            *why = path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::unlink(partial.c_str());
    }
    return ok;
}

std::string LastLines(std::string_view text, int lines) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    std::size_t start = text.size();
    for (int n = 0; n < lines && start > 0; ++n) {
        std::size_t newline = text.rfind('\n', start - 1);
        start = newline == std::string_view::npos ? 0 : newline;
    }
    if (start < text.size() && text[start] == '\n')
        ++start;
    return std::string(text.substr(start));
}

std::optional<unsigned long long> ProcessStartTime(pid_t pid) {
    std::optional<std::string> stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat)
        return std::nullopt;
    // "pid (name) state ppid …": the name may hold anything, spaces and parentheses too; the fields
    // after its closing parenthesis are plain, and the start time is the 20th of them.
    std::size_t close = stat->rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    const char* at = stat->c_str() + close;
    for (int field = 0; field < 20; ++field) {
        at = std::strchr(at + 1, ' ');
        if (at == nullptr)
            return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long started = std::strtoull(at + 1, &end, 10);
    if (end == at + 1 || errno != 0)
        return std::nullopt;
    return started;
}

bool EndProcessAndGroup(pid_t pid, unsigned long long started) {
    if (pid <= 1)
        return false;
    int held = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (held < 0)
        return false;
    // Checked once the process is held: if it is the one meant now, the pidfd is that process.
    std::optional<unsigned long long> now = ProcessStartTime(pid);
    bool ended = false;
    if (now && *now == started && ::syscall(SYS_pidfd_send_signal, held, 0, nullptr, 0) == 0) {
        // While it lives its number is its group's, should it lead one, and no one else's.
        ::kill(-pid, SIGKILL);
        ended = ::syscall(SYS_pidfd_send_signal, held, SIGKILL, nullptr, 0) == 0 || errno == ESRCH;
    }
    ::close(held);
    return ended;
}

} // namespace korvane::bridge
