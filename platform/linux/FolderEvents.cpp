// FolderEvents on inotify. The folder's own changes come with no name; entries by their bytes.
#include "framework/FolderEvents.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace fw {
namespace {

// Entries coming, going, renamed or changing permissions, and the folder itself going or renamed.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderEvents::FolderEvents() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderEvents::~FolderEvents() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderEvents::Add(const std::string& folder) {
    if (m_fd < 0)
        return false;
    int watch = ::inotify_add_watch(m_fd, folder.c_str(), kEvents);
    if (watch < 0)
        return false;
    // The same folder under another path (a link) shares its watch: the path asked for last names it.
    if (auto known = m_folderOf.find(watch); known != m_folderOf.end())
        m_watchOf.erase(known->second);
    m_watchOf[folder] = watch;
    m_folderOf[watch] = folder;
    return true;
}

void FolderEvents::Remove(const std::string& folder) {
    auto found = m_watchOf.find(folder);
    if (found == m_watchOf.end())
        return;
    ::inotify_rm_watch(m_fd, found->second);
    m_folderOf.erase(found->second);
    m_watchOf.erase(found);
}

std::vector<std::string> FolderEvents::Folders() const {
    std::vector<std::string> folders;
    folders.reserve(m_watchOf.size());
    for (const auto& [folder, watch] : m_watchOf)
        folders.push_back(folder);
    return folders;
}

void FolderEvents::Read(std::vector<FolderChange>& changes, bool& lost) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                lost = true;
                continue;
            }
            auto folder = m_folderOf.find(event->wd);
            if (folder == m_folderOf.end())
                continue; // a watch let go since
            if (event->mask & IN_IGNORED) {
                // The folder went, and its watch with it.
                changes.push_back({folder->second, {}});
                m_watchOf.erase(folder->second);
                m_folderOf.erase(folder);
                continue;
            }
            std::string name =
                event->len > 0 ? std::string(event->name, ::strnlen(event->name, event->len)) : std::string();
            changes.push_back({folder->second, std::move(name)});
        }
    }
}

} // namespace fw
