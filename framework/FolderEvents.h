// The system's notification of entries that come, go or change in folders, by folder and name
// (inotify on Linux: platform/linux/FolderEvents.cpp). Paths and names are byte strings, as the file
// system gives them. Used by FolderWatcher, which turns it into reports on the event loop.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fw {

// One change: the entry `name` of `folder`; an empty name stands for the folder itself (gone,
// renamed, or its permissions changed).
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
    // Starts watching `folder`; false when it cannot be (missing, not a folder, the system's limit on
    // watches reached).
    bool Add(const std::string& folder);
    void Remove(const std::string& folder);
    // The folders watched now, in byte order.
    std::vector<std::string> Folders() const;
    // Appends the changes that wait to `changes`; sets `lost` when the system dropped some (too many
    // at once), and then anything may have changed.
    void Read(std::vector<FolderChange>& changes, bool& lost);

private:
    int m_fd = -1;
    std::map<std::string, int> m_watchOf; // folder → watch
    std::map<int, std::string> m_folderOf;
};

} // namespace fw
