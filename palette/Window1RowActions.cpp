// Window1's row actions: the contextual menu of a row of LB1, with what fits the row.
#include "app/Runtime.h"
#include "framework/Platform.h"
#include "framework/Text.h"
#include "palette/RowKeys.h"
#include "palette/Window1.h"

namespace korvane {
namespace {

constexpr const char* kRun = "実行";
constexpr const char* kShowInFileManager = "ファイルマネージャで表示";
constexpr const char* kOpenInEditor = "エディタで開く";
constexpr const char* kCopyPath = "パスをコピー";
constexpr const char* kReload = "再読み込み";
constexpr const char* kSetShortcut = "ショートカットを設定…";
constexpr const char* kSeparator = "-";
constexpr const char* kNoEditor = "テキストエディタが見つかりませんでした。";

// What a row stands for: its place in the tree and the item on disk it names.
struct RowTarget {
    RowKey key;
    bool folderRow = false; // a top-level row that opens
    fw::FolderItemRef item; // nil when the row names nothing that can be looked up
};

std::optional<RowTarget> TargetOf(fw::Listbox& list, const fw::FolderItemRef& scriptFolder, int row) {
    std::vector<RowKey> keys = KeysOf(list);
    if (row < 0 || row >= static_cast<int>(keys.size()))
        return std::nullopt;
    RowTarget target{keys[static_cast<std::size_t>(row)], false, nullptr};
    if (target.key.name.empty())
        return std::nullopt; // a blank row
    target.folderRow = target.key.top && !list.Cell(row, 1).empty();
    if (!scriptFolder)
        return target;
    if (target.key.top) {
        target.item = scriptFolder->Child(target.key.name);
    } else if (fw::FolderItemRef folder = scriptFolder->Child(target.key.parent)) {
        target.item = folder->Child(target.key.name);
    }
    return target;
}

// What a double-click on the row would run.
bool Runnable(const RowTarget& target) {
    if (target.folderRow)
        return false;
    const std::string& name = target.key.name;
    std::string extension = fw::NthField(name, ".", fw::CountFields(name, "."));
    for (const char* known : {"scpt", "app", "jsx", "js"}) {
        if (fw::TextEquals(extension, known))
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> Window1::LB1_ConstructContextualMenu(int row) {
    fw::Listbox& list = fw::Need(LB1);
    if (row < 0)
        return {kReload}; // below the rows: the list itself
    std::optional<RowTarget> target = TargetOf(list, gMyScriptFolder, row);
    if (!target)
        return {};
    std::vector<std::string> items;
    if (Runnable(*target)) {
        items.push_back(kRun);
        if (RowTakesShortcut(row))
            items.push_back(kSetShortcut);
        items.push_back(kSeparator);
    }
    if (target->item && target->item->Exists()) {
        items.push_back(kShowInFileManager);
        if (!target->item->Directory())
            items.push_back(kOpenInEditor);
    }
    if (target->item)
        items.push_back(kCopyPath);
    if (!items.empty() && items.back() != kSeparator)
        items.push_back(kSeparator);
    items.push_back(kReload);
    return items;
}

void Window1::LB1_ContextualMenuAction(int row, const std::string& text) {
    fw::Listbox& list = fw::Need(LB1);
    if (text == kReload) {
        ReloadLB1(true);
        return;
    }
    if (text == kRun) {
        list.SetListIndex(row);
        LB1_DoubleClick();
        return;
    }
    if (text == kSetShortcut) {
        SetShortcutForRow(row);
        return;
    }
    std::optional<RowTarget> target = TargetOf(list, gMyScriptFolder, row);
    if (!target || !target->item)
        return;
    fw::Platform& platform = Runtime::Current().GetPlatform();
    const std::string path = target->item->AbsolutePath();
    if (text == kShowInFileManager) {
        platform.ShowInFileManager(path);
    } else if (text == kOpenInEditor) {
        if (!platform.OpenInTextEditor(path))
            my_msgbox(kNoEditor);
    } else if (text == kCopyPath) {
        platform.SetClipboardText(path);
    }
}

} // namespace korvane
