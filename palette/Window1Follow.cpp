// Window1 following its script folder: a watcher on the folder and its listed folders, and a rebuild
// of the list that keeps what the user had open, selected and in view.
#include "framework/Runtime.h"
#include "framework/Text.h"
#include "palette/PaletteHome.h"
#include "palette/Window1.h"

#include <filesystem>
#include <iostream>
#include <set>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The script folder and those of its entries that the list shows as folders: all that a change in
// the list can come from. Nothing when the folder cannot be read.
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
    std::vector<std::string> failed = FolderWatcher1->Watch(folders);
    if (!failed.empty())
        std::cerr << "korvane: changes in " << failed.size() << " folder(s) will not show until the list is "
                  << "read again (the system's limit on watched folders?), " << failed.front()
                  << " among them" << std::endl;
}

void Window1::FolderWatcher1_Changed() {
    if (!IsOpen() || m_home.Framework().Quitting())
        return;
    ReloadLB1(false);
}

void Window1::ReloadLB1(bool always) {
    fw::Listbox& list = fw::Need(LB1);
    if (!always && list.ListCount() == 0 &&
        !(gMyScriptFolder && AnythingToList(gMyScriptFolder->AbsolutePath()))) {
        // Still nothing to list: that has been said once already. The folder may have come back.
        FollowScriptFolder(nullptr);
        return;
    }
    const std::optional<RowKey> selected = ScriptFolder::KeyOf(list.RowStore(), list.ListIndex());
    const int topRow = list.TopRow();
    const std::optional<RowKey> top = ScriptFolder::KeyOf(list.RowStore(), topRow);

    FollowScriptFolder(nullptr); // the folder itself before the scan, so that no change after it goes unseen
    std::vector<std::string> listedFolders;
    const std::string listing =
        gMyScriptFolder ? MakeListing(*gMyScriptFolder, &listedFolders) : std::string();
    FollowScriptFolder(&listedFolders);
    if (!UpdateLB1(listing)) {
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

    if (list.ListIndex() < 0)
        list.SetListIndex(ScriptFolder::RowOf(list.RowStore(), selected));
    int newTop = ScriptFolder::RowOf(list.RowStore(), top);
    if (newTop < 0 && topRow >= 0)
        newTop = std::min(topRow, list.ListCount() - 1); // the row in view went: keep the place
    if (newTop >= 0)
        list.SetTopRow(newTop);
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
    for (int t = change.first + change.removed - 1; t >= change.first; --t) {
        const int row = list.RowStore().RowOf(t);
        if (list.Expanded(row)) {
            open.emplace(list.RowStore().CellAt({t, -1}, 0));
            list.SetExpanded(row, false);
        }
        list.RemoveRow(row);
    }
    for (int i = 0; i < change.added; ++i) {
        const int t = change.first + i;
        auto [name, children] = SplitEntry(change.entries[static_cast<std::size_t>(t)]);
        const int row = list.RowStore().RowOf(t);
        if (!children.empty()) {
            list.InsertFolder(row, "");
            list.SetCell(row, 1, children);
            list.SetCell(row, 0, name);
        } else {
            list.InsertRow(row, name);
        }
    }
    ReopenFolders(change.first, change.first + change.added, open);
    return true;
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
