// Window1's row actions: the contextual menu of a row of LB1, with what fits the row.
#include "framework/Platform.h"
#include "framework/Text.h"
#include "palette/PaletteHome.h"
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
constexpr const char* kPathNotUtf8 =
    "このパスにはUTF-8でない文字が含まれています。バイトのままコピーしましたが、貼り付け先によっては"
    "このファイルを指さなくなります。";

} // namespace

std::vector<std::string> Window1::LB1_ConstructContextualMenu(int row) {
    if (row < 0)
        return {kReload}; // below the rows: the list itself
    std::optional<ScriptRow> script = RowAt(row);
    if (!script || script->kind == ScriptRow::Kind::Blank)
        return {};
    fw::FolderItemRef item = m_scripts.ItemOf(*script);
    std::vector<std::string> items;
    if (script->Run() != RunKind::Nothing) {
        items.push_back(kRun);
        if (RowTakesShortcut(row))
            items.push_back(kSetShortcut);
        items.push_back(kSeparator);
    }
    if (item && item->Exists()) {
        items.push_back(kShowInFileManager);
        if (!item->Directory())
            items.push_back(kOpenInEditor);
    }
    if (item)
        items.push_back(kCopyPath);
    if (!items.empty() && items.back() != kSeparator)
        items.push_back(kSeparator);
    items.push_back(kReload);
    return items;
}

void Window1::LB1_ContextualMenuAction(int row, const std::string& text) {
    if (text == kReload) {
        ReloadLB1(true);
        return;
    }
    if (text == kRun) {
        fw::Need(LB1).SetListIndex(row);
        LB1_DoubleClick();
        return;
    }
    if (text == kSetShortcut) {
        SetShortcutForRow(row);
        return;
    }
    std::optional<ScriptRow> script = RowAt(row);
    fw::FolderItemRef item = script ? m_scripts.ItemOf(*script) : nullptr;
    if (!item)
        return;
    fw::Platform& platform = m_home.Framework().GetPlatform();
    const std::string path = item->AbsolutePath();
    if (text == kShowInFileManager) {
        platform.ShowInFileManager(path);
    } else if (text == kOpenInEditor) {
        if (!platform.OpenInTextEditor(path))
            my_msgbox(kNoEditor);
    } else if (text == kCopyPath) {
        platform.SetClipboardText(path);
        // The bytes are on the clipboard as they are; where they are pasted they may be read as
        // UTF-8 and no longer lead to the file.
        if (!fw::IsUtf8(path))
            my_msgbox(kPathNotUtf8);
    }
}

} // namespace korvane
