// Window1 following its script folder: a watcher on the folder and its listed folders, and a rebuild
// of the list that keeps what the user had open, selected and in view.
#include "app/Runtime.h"
#include "palette/RowKeys.h"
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
    if (!IsOpen() || Runtime::Current().Quitting())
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

    const std::vector<RowKey> before = KeysOf(list);
    std::multiset<std::string> open;
    for (std::size_t row = 0; row < before.size(); ++row) {
        if (before[row].top && list.Expanded(static_cast<int>(row)))
            open.insert(before[row].name);
    }
    auto keyAt = [&](int row) -> std::optional<RowKey> {
        if (row < 0 || row >= static_cast<int>(before.size()))
            return std::nullopt;
        return before[static_cast<std::size_t>(row)];
    };
    const std::optional<RowKey> selected = keyAt(list.ListIndex());
    const int topRow = list.TopRow();
    const std::optional<RowKey> top = keyAt(topRow);

    setLB1();

    // Bottom first: opening a row inserts below it, so the rows still to be looked at keep their places.
    for (int row = list.ListCount() - 1; row >= 0 && !open.empty(); --row) {
        auto found = open.find(list.Cell(row, 0));
        if (found == open.end())
            continue;
        list.SetExpanded(row, true);
        if (list.Expanded(row))
            open.erase(found);
    }
    const std::vector<RowKey> after = KeysOf(list);
    list.SetListIndex(RowOf(after, selected));
    int newTop = RowOf(after, top);
    if (newTop < 0 && topRow >= 0)
        newTop = std::min(topRow, list.ListCount() - 1); // the row in view went: keep the place
    if (newTop >= 0)
        list.SetTopRow(newTop);
}

} // namespace korvane
