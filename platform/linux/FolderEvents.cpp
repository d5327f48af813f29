// FolderEvents on inotify. The folder's own changes come with no name; entries by their bytes. The
// mount table (/proc/self/mountinfo, which polls ready with priority data when it changes) tells when
// a path may lead to another folder than the one its watch is on.
#include "framework/FolderEvents.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {
namespace {

// Entries coming, going, renamed or changing permissions, and the folder itself going or renamed.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The folder that holds `path` ("/" for "/a"), and the name of `path` in it.
std::pair<std::string, std::string> SplitLast(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

FolderEvents::FolderEvents() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd < 0) {
        m_initError = errno;
        return;
    }
    m_mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

FolderEvents::~FolderEvents() {
    if (m_mounts >= 0)
        ::close(m_mounts);
    if (m_fd >= 0)
        ::close(m_fd);
}

int FolderEvents::Add(const std::string& folder) {
    if (m_fd < 0)
        return m_initError;
    int watch = ::inotify_add_watch(m_fd, folder.c_str(), kEvents);
    if (watch < 0)
        return errno;
    // The same folder under another path (a link) shares its watch: the path asked for last names it.
    if (auto known = m_folderOf.find(watch); known != m_folderOf.end())
        m_watchOf.erase(known->second.folder);
    struct stat info {};
    ::stat(folder.c_str(), &info);
    m_watchOf[folder] = watch;
    m_folderOf[watch] = {folder, info.st_dev, info.st_ino};
    if (watch == m_awaitWatch)
        m_awaitShared = true;
    return 0;
}

void FolderEvents::Remove(const std::string& folder) {
    auto found = m_watchOf.find(folder);
    if (found == m_watchOf.end())
        return;
    auto watch = m_folderOf.find(found->second);
    if (watch == m_folderOf.end()) {
        m_watchOf.erase(found);
        return;
    }
    if (watch->first != m_awaitWatch)
        ::inotify_rm_watch(m_fd, watch->first);
    Forget(watch);
}

void FolderEvents::Forget(std::map<int, Watch>::iterator watch) {
    if (watch->first == m_awaitWatch)
        m_awaitShared = false; // the wait keeps it
    m_watchOf.erase(watch->second.folder);
    m_folderOf.erase(watch);
}

std::vector<std::string> FolderEvents::Folders() const {
    std::vector<std::string> folders;
    folders.reserve(m_watchOf.size());
    for (const auto& [folder, watch] : m_watchOf)
        folders.push_back(folder);
    return folders;
}

bool FolderEvents::Await(const std::string& folder) {
    DisarmAwait();
    m_awaited = folder;
    if (m_awaited.empty() || m_fd < 0)
        return false;
    if (!ArmAwait())
        return false;
    m_awaited.clear();
    return true;
}

bool FolderEvents::ArmAwait() {
    DisarmAwait();
    std::string path = m_awaited;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0)
        return true;
    // The nearest folder on the way that can be watched, for the entry that leads on.
    while (path.size() > 1) {
        auto [parent, name] = SplitLast(path);
        if (parent.empty())
            return false;
        int watch = ::inotify_add_watch(m_fd, parent.c_str(), kEvents);
        if (watch >= 0) {
            m_awaitWatch = watch;
            m_awaitNext = name;
            m_awaitShared = m_folderOf.contains(watch);
            return false;
        }
        path = parent;
    }
    return false;
}

void FolderEvents::DisarmAwait() {
    if (m_awaitWatch >= 0 && !m_awaitShared)
        ::inotify_rm_watch(m_fd, m_awaitWatch);
    m_awaitWatch = -1;
    m_awaitShared = false;
    m_awaitNext.clear();
}

void FolderEvents::Read(std::vector<FolderChange>& changes, bool& lost) {
    alignas(inotify_event) char buffer[64 * 1024];
    bool lookAgain = false; // on the way to the awaited folder, something came or went
    for (;;) {
        ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                lost = true;
                lookAgain = !m_awaited.empty();
                continue;
            }
            std::string name =
                event->len > 0 ? std::string(event->name, ::strnlen(event->name, event->len)) : std::string();
            if (event->wd == m_awaitWatch) {
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    lookAgain = true;
                    if (event->mask & IN_IGNORED)
                        m_awaitWatch = -1; // gone with its folder
                } else if (name == m_awaitNext) {
                    lookAgain = true;
                }
                if (!m_awaitShared)
                    continue;
            }
            auto folder = m_folderOf.find(event->wd);
            if (folder == m_folderOf.end())
                continue; // a watch let go since
            if (event->mask & (IN_IGNORED | IN_MOVE_SELF)) {
                // The folder went, and its watch with it; or it moved, and its watch would follow it
                // away from its path.
                changes.push_back({folder->second.folder, {}});
                if (!(event->mask & IN_IGNORED) && event->wd != m_awaitWatch)
                    ::inotify_rm_watch(m_fd, event->wd);
                Forget(folder);
                continue;
            }
            changes.push_back({folder->second.folder, std::move(name)});
        }
    }
    if (lookAgain && !m_awaited.empty() && ArmAwait()) {
        changes.push_back({m_awaited, {}});
        m_awaited.clear();
    }
}

void FolderEvents::ReadPaths(std::vector<FolderChange>& changes) {
    std::vector<int> moved;
    for (const auto& [watch, folder] : m_folderOf) {
        struct stat info {};
        if (::stat(folder.folder.c_str(), &info) != 0 || info.st_dev != folder.device ||
            info.st_ino != folder.inode)
            moved.push_back(watch);
    }
    for (int watch : moved) {
        auto folder = m_folderOf.find(watch);
        changes.push_back({folder->second.folder, {}});
        if (watch != m_awaitWatch)
            ::inotify_rm_watch(m_fd, watch);
        Forget(folder);
    }
    if (!m_awaited.empty() && ArmAwait()) {
        changes.push_back({m_awaited, {}});
        m_awaited.clear();
    }
}

} // namespace fw
