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

    // A folder that could not be watched, and why (an errno value, as FolderEvents::Add gives it).
    struct Failure {
        std::string folder;
        int error = 0;
    };
    // Watches exactly these folders from now on: entries added to, removed from or renamed in any of
    // them, and a folder itself going away, moving away or being covered by a mount. Folders watched
    // before and not named here are let go. Returns those that could not be watched.
    std::vector<Failure> Watch(const std::vector<std::string>& folders);
    // The folders watched now.
    std::vector<std::string> Watched() const;
    // Why the system gives no change notification at all (an errno value); 0 when it does. Then
    // nothing is watched and nothing is looked at again and again in its place.
    int Unavailable() const { return m_events.Unavailable(); }
    // Waits for `folder`, which could not be watched, to come (back), and reports its coming as a
    // change of the folder itself; at once when it is there already. The empty path waits for none.
    void Await(const std::string& folder);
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
    // Adds changes to m_changes; false when there were none.
    bool Keep(const std::vector<FolderChange>& changes, bool lost);
    // Adds changes and reports them after the quiet time.
    void Take(const std::vector<FolderChange>& changes, bool lost);

    FolderEvents m_events;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QSocketNotifier> m_pathsNotifier;
    FolderChanges m_changes;
    std::unique_ptr<QTimer> m_quiet;
    std::unique_ptr<QTimer> m_latest;
};

} // namespace fw
