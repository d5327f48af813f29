// Window1 following its script folder: a watcher on the folder and its listed folders, and a rebuild
// of the list that keeps what the user had open, selected and in view.
#include "framework/Runtime.h"
#include "framework/Text.h"
#include "palette/Messages.h"
#include "palette/PaletteHome.h"
#include "palette/Window1.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <tuple>
#include <utility>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Whether the script folder has an entry the list would show; stops at the first.
bool AnythingToList(const std::string& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return false;
    for (const fs::directory_entry& entry : entries) {
        std::string name = entry.path().filename().string();
        if (!name.empty() && name.front() != '.')
            return true;
    }
    return false;
}

} // namespace

void Window1::FollowScriptFolder(const std::vector<std::string>* listedFolders) {
    if (!FolderWatcher1) {
        FolderWatcher1 = std::make_unique<fw::FolderWatcher>();
        FolderWatcher1->Name = "FolderWatcher1";
        FolderWatcher1->Changed = [this] { FolderWatcher1_Changed(); };
    }
    std::vector<std::string> folders;
    if (gMyScriptFolder)
        folders.push_back(gMyScriptFolder->AbsolutePath());
    if (listedFolders == nullptr) {
        // Only the script folder, and only when it is not watched yet: the listed folders' watches
        // stay until the scan says which folders there are now.
        std::vector<std::string> watched = FolderWatcher1->Watched();
        if (!folders.empty() && std::find(watched.begin(), watched.end(), folders.front()) != watched.end())
            return;
    } else {
        folders.insert(folders.end(), listedFolders->begin(), listedFolders->end());
    }
    std::vector<fw::FolderWatcher::Failure> failed = FolderWatcher1->Watch(folders);
    SayWatchFailures(failed);
    // A script folder that is missing or cannot be read is looked at again when it comes (back):
    // made again, moved back, made readable, its file system mounted again.
    std::string awaited;
    if (gMyScriptFolder && !failed.empty()) {
        const std::string root = gMyScriptFolder->AbsolutePath();
        for (const fw::FolderWatcher::Failure& failure : failed) {
            if (failure.folder == root &&
                (failure.error == ENOENT || failure.error == ENOTDIR || failure.error == EACCES))
                awaited = root;
        }
    }
    FolderWatcher1->Await(awaited);
    if (gMyScriptFolder && awaited.empty())
        m_watchTroubleSaid.erase(gMyScriptFolder->AbsolutePath()); // followed: its next trouble is said
}

void Window1::SayWatchFailures(const std::vector<fw::FolderWatcher::Failure>& failed) {
    const std::string root = gMyScriptFolder ? gMyScriptFolder->AbsolutePath() : std::string();
    std::size_t beyondLimit = 0;
    for (const fw::FolderWatcher::Failure& failure : failed)
        beyondLimit += failure.error == ENOSPC ? 1 : 0;
    for (const fw::FolderWatcher::Failure& failure : failed) {
        std::string kind;
        std::string line;
        if (FolderWatcher1->Unavailable() != 0) {
            kind = "unavailable";
            line = std::string("the system gives no notification of changes in folders (inotify: ") +
                   std::strerror(FolderWatcher1->Unavailable()) +
                   "): the list shows changes in the script folder only when it is read again (" +
                   messages::kReload + ")";
        } else if (failure.error == ENOSPC) {
            kind = "limit";
            line = "the system's limit on watched folders (fs.inotify.max_user_watches) is reached: changes "
                   "in " +
                   std::to_string(beyondLimit) + " folder(s), " + failure.folder +
                   " among them, show only when the list is read again (" + messages::kReload + ")";
        } else if (failure.folder == root) {
            kind = root; // said again should it come back and go once more
            line = "cannot follow changes in the script folder " + root + ": " +
                   std::strerror(failure.error) +
                   (failure.error == ENOENT || failure.error == ENOTDIR || failure.error == EACCES
                        ? "; it is read again when it is there"
                        : "");
        } else if (failure.error == ENOENT || failure.error == ENOTDIR) {
            continue; // a listed folder gone since the scan: the script folder's watch saw it go
        } else {
            kind = "listed";
            line = "cannot follow changes in " + failure.folder + ": " + std::strerror(failure.error);
        }
        if (m_watchTroubleSaid.insert(kind).second)
            std::cerr << "korvane: " << line << std::endl;
    }
}

void Window1::FolderWatcher1_Changed() {
    // Never between the two clicks of a double-click, which a rebuild would move to another row or lose.
    if (LB1 && LB1->ClicksUnderway()) {
        LB1->AfterClicks([this] { FolderWatcher1_Changed(); });
        return;
    }
    fw::FolderChanges changes = FolderWatcher1->TakeChanges();
    if (!IsOpen() || m_home.Framework().Quitting())
        return;
    ReloadLB1(false, changes);
}

void Window1::ReloadLB1(bool always) {
    ReloadLB1(always, fw::FolderChanges{{}, false});
}

void Window1::ReloadLB1(bool always, const fw::FolderChanges& changes) {
    fw::Listbox& list = fw::Need(LB1);
    // Unless asked for by the user, a message this rebuild raises came from the folders.
    struct ByFolderChange {
        bool& flag;
        bool before;
        ~ByFolderChange() { flag = before; }
    } byFolderChange{m_byFolderChange, std::exchange(m_byFolderChange, !always)};
    if (!always && list.ListCount() == 0) {
        // The folder may have come back: followed before it is looked at, so that nothing added
        // after the look goes unseen.
        FollowScriptFolder(nullptr);
        if (!(gMyScriptFolder && AnythingToList(gMyScriptFolder->AbsolutePath())))
            return; // still nothing to list: that has been said once already
    }
    const std::optional<RowKey> selected = ScriptFolder::KeyOf(list.RowStore(), list.ListIndex());
    const int topRow = list.TopRow();
    const std::optional<RowKey> top = ScriptFolder::KeyOf(list.RowStore(), topRow);

    if (!UpdateLB1(changes))
        ReadLB1Again();

    // The selected row stays selected wherever it went; one that went is no longer selected, and
    // the view's moving its current row off a row that went selects nothing.
    if (const int row = ScriptFolder::RowOf(list.RowStore(), selected); list.ListIndex() != row)
        list.SetListIndex(row);
    int newTop = ScriptFolder::RowOf(list.RowStore(), top);
    if (newTop < 0 && topRow >= 0)
        newTop = std::min(topRow, list.ListCount() - 1); // the row in view went: keep the place
    if (newTop >= 0)
        list.SetTopRow(newTop);
}

void Window1::TellWaitingMessage() {
    if (m_waitingMessage.empty())
        return;
    const std::string text = std::exchange(m_waitingMessage, std::string());
    // Nothing to list any more is all such a message says: the folder back with entries (listed
    // already, or about to be on the watcher's next report), it no longer holds.
    if (fw::Need(LB1).ListCount() > 0 || (gMyScriptFolder && AnythingToList(gMyScriptFolder->AbsolutePath())))
        return;
    my_msgbox(text);
}

std::string Window1::ScanScriptFolder() {
    FollowScriptFolder(nullptr); // the folder itself before the scan, so that no change after it goes unseen
    std::vector<std::string> listedFolders;
    bool markers = false;
    std::string listing =
        gMyScriptFolder ? MakeListing(*gMyScriptFolder, &listedFolders, &markers) : std::string();
    FollowScriptFolder(&listedFolders);
    m_rowsAreEntries = !markers;
    return listing;
}

void Window1::ReadLB1Again() {
    fw::Listbox& list = fw::Need(LB1);
    const std::string listing = ScanScriptFolder();
    if (UpdateLB1(listing))
        return;
    // Filled afresh, as setLB1 fills it: the folder rows that were open open again.
    std::multiset<std::string> open;
    for (int t = 0; t < list.RowStore().TopCount(); ++t) {
        if (list.RowStore().ExpandedFlag(t))
            open.emplace(list.RowStore().CellAt({t, -1}, 0));
    }
    list.DeleteAllRows();
    FillLB1(listing);
    ReopenFolders(0, list.RowStore().TopCount(), open);
}

bool Window1::UpdateLB1(const fw::FolderChanges& changes) {
    fw::Listbox& list = fw::Need(LB1);
    const fw::ListboxRows& rows = list.RowStore();
    const int blankRow = rows.TopCount() - 1; // ends the top level
    if (!m_rowsAreEntries || blankRow < 1 || !rows.CellAt({blankRow, -1}, 0).empty())
        return false;
    constexpr std::size_t kMostEntriesReadAgain = 256;
    const std::optional<std::set<std::string>> names =
        m_scripts.EntriesTouched(changes, kMostEntriesReadAgain);
    if (!names)
        return false;
    FollowEntries(*names);

    // Each entry as a scan would make it now, and where its row is or would go.
    struct Entry {
        std::string_view name;
        std::optional<std::string> now;
        int top;
        bool listed; // it has a row now
    };
    std::vector<Entry> entries;
    int listed = blankRow;
    for (const std::string& name : *names) {
        Entry entry{name, m_scripts.EntryNow(name), ScriptFolder::TopFor(rows, name), false};
        entry.listed = entry.top < blankRow && rows.CellAt({entry.top, -1}, 0) == name;
        listed += (entry.now ? 1 : 0) - (entry.listed ? 1 : 0);
        entries.push_back(std::move(entry));
    }
    if (listed == 0)
        return false; // nothing left to list: a fill says so

    // In the folder's order, from the last: a row replaced, removed or inserted moves none of the
    // places found for the entries before it.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return fw::ListedBefore(b.name, a.name); });
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const int t = entry->top;
        if (entry->listed && entry->now && ScriptFolder::RowIsEntry(rows, t, *entry->now))
            continue; // as it was
        std::multiset<std::string> open;
        if (entry->listed)
            RemoveTopRow(t, open);
        if (!entry->now)
            continue;
        InsertTopRow(t, *entry->now);
        ReopenFolders(t, t + 1, open);
    }
    return true;
}

void Window1::FollowEntries(const std::set<std::string>& names) {
    // Their folders are watched before they are read, so that no change after the reading goes unseen.
    const std::string root = gMyScriptFolder->AbsolutePath() + "/";
    std::vector<std::string> watched = FolderWatcher1->Watched();
    std::erase_if(watched, [&](const std::string& path) {
        return path.starts_with(root) && names.contains(path.substr(root.size()));
    });
    for (const std::string& name : names) {
        fw::FolderItemRef item = gMyScriptFolder->Child(name);
        if (item && name[0] != '.' && item->Directory() && fw::FolderEntries(item->AbsolutePath()).Readable())
            watched.push_back(item->AbsolutePath());
    }
    SayWatchFailures(FolderWatcher1->Watch(watched));
}

bool Window1::UpdateLB1(const std::string& listing) {
    fw::Listbox& list = fw::Need(LB1);
    if (list.ListCount() == 0 || listing.empty())
        return false; // a fill makes the rows, or says that there is nothing to list

    // Only the top-level rows whose entries changed are replaced; a run of many is read afresh.
    const ListingChange change = ScriptFolder::Compare(list.RowStore(), listing);
    constexpr int kMostRowsReplaced = 256;
    if (change.removed + change.added > kMostRowsReplaced)
        return false;
    std::multiset<std::string> open;
    for (int t = change.first + change.removed - 1; t >= change.first; --t)
        RemoveTopRow(t, open);
    for (int t = change.first; t < change.first + change.added; ++t)
        InsertTopRow(t, change.entries[static_cast<std::size_t>(t)]);
    ReopenFolders(change.first, change.first + change.added, open);
    return true;
}

void Window1::RemoveTopRow(int top, std::multiset<std::string>& open) {
    fw::Listbox& list = fw::Need(LB1);
    const int row = list.RowStore().RowOf(top);
    if (list.Expanded(row)) {
        open.emplace(list.RowStore().CellAt({top, -1}, 0));
        list.SetExpanded(row, false); // its child rows go as a close takes them
    }
    list.RemoveRow(row);
}

void Window1::InsertTopRow(int top, std::string_view entry) {
    fw::Listbox& list = fw::Need(LB1);
    auto [name, children] = SplitEntry(entry);
    const int row = list.RowStore().RowOf(top);
    // As setLB1 makes the row of an entry.
    if (!children.empty()) {
        list.InsertFolder(row, "");
        list.SetCell(row, 1, children);
        list.SetCell(row, 0, name);
    } else {
        list.InsertRow(row, name);
    }
}

void Window1::ReopenFolders(int firstTop, int endTop, std::multiset<std::string>& names) {
    fw::Listbox& list = fw::Need(LB1);
    // Bottom first: opening a row inserts below it, so the rows still to be looked at keep their places.
    for (int t = endTop - 1; t >= firstTop && !names.empty(); --t) {
        auto found = names.find(std::string(list.RowStore().CellAt({t, -1}, 0)));
        if (found == names.end())
            continue;
        const int row = list.RowStore().RowOf(t);
        list.SetExpanded(row, true);
        if (list.Expanded(row))
            names.erase(found);
    }
}

} // namespace korvane
