// Watching folders for entries that come, go or change their name, through the system's change
// notification (inotify on Linux): nothing runs while nothing changes.
#pragma once

#include "framework/FolderEvents.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace fw {

// Reports a burst of changes once: Changed runs when the folders have been quiet for QuietMs, and at
// the latest MaxDelayMs after the first change of the burst, so that a steady stream of changes is
// still shown now and then. While a modal box or dialog is up the report waits until it has gone.
class FolderWatcher {
public:
    FolderWatcher();
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    std::string Name;
    std::function<void()> Changed;
    int QuietMs = 300;
    int MaxDelayMs = 1000;

    // Watches exactly these folders from now on: entries added to, removed from or renamed in any of
    // them, and a folder itself going away. Folders watched before and not named here are let go.
    // Returns those that could not be watched (missing, or beyond the system's limit on watches).
    std::vector<std::string> Watch(const std::vector<std::string>& folders);
    // The folders watched now.
    std::vector<std::string> Watched() const;
    // True while a change waits to be reported.
    bool Pending() const;
    // Reports a waiting change now, as the end of the quiet time would.
    void Flush();
    // The changes seen since the last call (Changed asks for them), and forgets them.
    FolderChanges TakeChanges();

private:
    void Note();
    void Report();
    // Reads what changed and reports it after the quiet time.
    void ReadChanges();
    // Reads what changed into m_changes; false when nothing had.
    bool Collect();

    FolderEvents m_events;
    std::unique_ptr<QSocketNotifier> m_notifier;
    FolderChanges m_changes;
    std::unique_ptr<QTimer> m_quiet;
    std::unique_ptr<QTimer> m_latest;
};

} // namespace fw
