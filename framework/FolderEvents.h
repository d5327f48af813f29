// The system's notification of entries that come, go or change in folders, by folder and name
// (inotify on Linux: platform/linux/FolderEvents.cpp). Paths and names are byte strings, as the file
// system gives them. Used by FolderWatcher, which turns it into reports on the event loop.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fw {

// One change: the entry `name` of `folder`; an empty name stands for the folder itself (gone,
// renamed, come back, its permissions changed, or another folder now at its path).
struct FolderChange {
    std::string folder;
    std::string name;
    bool operator==(const FolderChange&) const = default;
};

// What changed since it was last asked, in the order it changed. Not `complete` when the system lost
// count, or more changed than is worth telling one by one: then anything may have changed.
struct FolderChanges {
    std::vector<FolderChange> entries;
    bool complete = true;
};

class FolderEvents {
public:
    FolderEvents();
    ~FolderEvents();
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // Readable when changes wait to be read; -1 when the system gave no notification at all.
    int Descriptor() const { return m_fd; }
    // Ready with priority data (poll's POLLPRI) when the paths of the watched folders may lead to
    // other folders now (on Linux: a file system was mounted or unmounted); -1 when there is none.
    // ReadPaths then tells which did.
    int PathsDescriptor() const { return m_mounts; }
    // Why the system gave no notification (an errno value); 0 when it did.
    int Unavailable() const { return m_initError; }

    // Starts watching `folder`: 0, or why it cannot be (an errno value: ENOENT or ENOTDIR missing or
    // not a folder, EACCES not readable, ENOSPC the system's limit on watches reached, ...).
    int Add(const std::string& folder);
    void Remove(const std::string& folder);
    // The folders watched now, in byte order.
    std::vector<std::string> Folders() const;
    // Waits for `folder`, which cannot be watched now, to come (back): made, moved in, made readable,
    // or a file system mounted on the way to it. Its coming is read as a change of the folder itself,
    // and then it is no longer waited for. One folder at a time; the empty path waits for none.
    // True, waiting for nothing, when it is there already.
    bool Await(const std::string& folder);
    // Appends the changes that wait to `changes`; sets `lost` when the system dropped some (too many
    // at once), and then anything may have changed.
    void Read(std::vector<FolderChange>& changes, bool& lost);
    // After PathsDescriptor was ready: each watched folder whose path leads to another folder now, or
    // to none, is no longer watched and appended as a change of the folder itself, and so is the
    // awaited folder once it is there.
    void ReadPaths(std::vector<FolderChange>& changes);

private:
    struct Watch {
        std::string folder;
        unsigned long device = 0;
        unsigned long inode = 0;
    };
    void Forget(std::map<int, Watch>::iterator watch);
    // Watches the nearest folder on the way to the awaited one; true when the awaited one is there.
    bool ArmAwait();
    void DisarmAwait();

    int m_fd = -1;
    int m_initError = 0;
    int m_mounts = -1;
    std::map<std::string, int> m_watchOf; // folder → watch
    std::map<int, Watch> m_folderOf;
    std::string m_awaited;
    int m_awaitWatch = -1;      // on the nearest folder on the way that is there
    std::string m_awaitNext;    // the entry of that folder that leads on
    bool m_awaitShared = false; // that watch is also one of the watched folders'
};

} // namespace fw
