// FolderWatcher on the system's folder events (FolderEvents), read as they come on the event loop.
#include "framework/FolderWatcher.h"

#include "framework/Runtime.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <set>

namespace fw {
namespace {

// More changes than this between two reports are not told one by one: a fill is cheaper then.
constexpr std::size_t kMostChangesTold = 4096;

} // namespace

FolderWatcher::FolderWatcher() : m_quiet(std::make_unique<QTimer>()), m_latest(std::make_unique<QTimer>()) {
    m_quiet->setSingleShot(true);
    m_latest->setSingleShot(true);
    // A negative descriptor means there is no change notification; no notifier is made then, so
    // ReadChanges never runs.
    if (m_events.Descriptor() >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_events.Descriptor(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { ReadChanges(); });
    }
    // This descriptor is watched for its exception condition, not for reading; what ReadPaths
    // gives is taken as ordinary changes, never as lost ones.
    if (m_events.PathsDescriptor() >= 0) {
        m_pathsNotifier =
            std::make_unique<QSocketNotifier>(m_events.PathsDescriptor(), QSocketNotifier::Exception);
        QObject::connect(m_pathsNotifier.get(), &QSocketNotifier::activated, m_pathsNotifier.get(), [this] {
            std::vector<FolderChange> moved;
            m_events.ReadPaths(moved);
            Take(moved, false);
        });
    }
    QObject::connect(m_quiet.get(), &QTimer::timeout, m_quiet.get(), [this] { Report(); });
    QObject::connect(m_latest.get(), &QTimer::timeout, m_latest.get(), [this] { Report(); });
}

FolderWatcher::~FolderWatcher() = default;

std::vector<FolderWatcher::Failure> FolderWatcher::Watch(const std::vector<std::string>& folders) {
    // Sets, not lists: a script folder may hold thousands of folders.
    const std::set<std::string> wanted(folders.begin(), folders.end());
    for (const std::string& folder : m_events.Folders()) {
        if (!wanted.contains(folder))
            m_events.Remove(folder);
    }
    // This is read again after the removals, so that only folders still watched are skipped below.
    const std::vector<std::string> before = m_events.Folders();
    const std::set<std::string> watched(before.begin(), before.end());
    std::vector<Failure> failed;
    for (const std::string& folder : wanted) {
        if (watched.contains(folder))
            continue;
        // Each failure keeps its errno, and a folder that fails does not keep the rest from being
        // added.
        if (int error = m_events.Add(folder); error != 0)
            failed.push_back({folder, error});
    }
    return failed;
}

void FolderWatcher::Await(const std::string& folder) {
    // A true answer is reported at once as one change naming the folder, with its other field left
    // empty.
    if (m_events.Await(folder))
        Take({{folder, {}}}, false);
}

std::vector<std::string> FolderWatcher::Watched() const {
    return m_events.Folders();
}

bool FolderWatcher::Pending() const {
    return m_quiet->isActive() || m_latest->isActive();
}

void FolderWatcher::Flush() {
    if (Pending())
        Report();
}

FolderChanges FolderWatcher::TakeChanges() {
    Collect(); // what waits unread belongs to this report too, and needs no report of its own
    // Resetting after the move leaves m_changes empty and complete again, without relying on the
    // state a moved-from object is left in.
    FolderChanges changes = std::move(m_changes);
    m_changes = {};
    return changes;
}

void FolderWatcher::ReadChanges() {
    // Only a read that found something starts the timers, so a wake with nothing to read schedules
    // no report.
    if (Collect())
        Note();
}

bool FolderWatcher::Collect() {
    std::vector<FolderChange> read;
    bool lost = false;
    m_events.Read(read, lost);
    return Keep(read, lost);
}

bool FolderWatcher::Keep(const std::vector<FolderChange>& read, bool lost) {
    if (read.empty() && !lost)
        return false;
    // If changes were lost, or the count would pass kMostChangesTold (4000 held plus 200 read),
    // the entries are dropped and marked incomplete. Later reads add nothing until TakeChanges
    // resets them.
    if (lost || m_changes.entries.size() + read.size() > kMostChangesTold) {
        m_changes.complete = false;
        m_changes.entries.clear();
    }
    if (m_changes.complete)
        m_changes.entries.insert(m_changes.entries.end(), read.begin(), read.end());
    return true;
}

void FolderWatcher::Take(const std::vector<FolderChange>& changes, bool lost) {
    if (Keep(changes, lost))
        Note();
}

void FolderWatcher::Note() {
    // Every change restarts the quiet timer, but the latest timer starts only with the first
    // change of a burst. So changes that keep coming less than QuietMs apart are still reported
    // within MaxDelayMs.
    m_quiet->start(QuietMs);
    if (!m_latest->isActive())
        m_latest->start(MaxDelayMs);
}

void FolderWatcher::Report() {
    // Both timers stop, whichever one fired, so one report covers the burst.
    m_quiet->stop();
    m_latest->stop();
    if (Runtime* runtime = Runtime::Current(); runtime != nullptr && runtime->ModalOpen()) {
        // What changed is looked at once the box or dialog has gone.
        Note();
        return;
    }
    // With no Changed set, the timers still stop and the changes stay in m_changes.
    if (Changed)
        Dispatch(Name + " Changed", Changed);
}

} // namespace fw
