// Window1's row actions: the contextual menu of a row of LB1, with what fits the row.
#include "framework/Platform.h"
#include "framework/Text.h"
#include "palette/Messages.h"
#include "palette/PaletteHome.h"
#include "palette/Window1.h"

namespace korvane {
namespace {

// Builds the contextual menu for a row of LB1 and carries out what is chosen from it. Each
// choice's id is a RowAction cast to int, and LB1_ContextualMenuAction casts it back. Reload, Run
// and SetShortcut act at once; the three file actions look up the row's folder item and hand its
// absolute path to the platform.
fw::MenuChoice Choice(Window1::RowAction action, const char* text) {
    return {static_cast<int>(action), text};
}

} // namespace

std::vector<fw::MenuChoice> Window1::LB1_ConstructContextualMenu(int row) {
    using Action = RowAction;
    // A negative row is the space below the rows, where only Reload is offered.
    if (row < 0)
        return {Choice(Action::Reload, messages::kReload)}; // below the rows: the list itself
    std::optional<ScriptRow> script = RowAt(row);
    if (!script || script->kind == ScriptRow::Kind::Blank)
        return {};
    fw::FolderItemRef item = m_scripts.ItemOf(*script);
    std::vector<fw::MenuChoice> items;
    if (script->kind == ScriptRow::Kind::Entry && m_home.Hosts().AnyRunsByName(script->name)) {
        items.push_back(Choice(Action::Run, messages::kRun));
        // Set shortcut is offered only next to Run, and only for rows that take a shortcut.
        if (RowTakesShortcut(row))
            items.push_back(Choice(Action::SetShortcut, messages::kSetShortcut));
        items.push_back(fw::MenuChoice::Separator());
    }
    // Show and Open need an existing item, and a directory is never opened in the editor; Copy
    // path is offered even when the file is missing.
    if (item && item->Exists()) {
        items.push_back(Choice(Action::ShowInFileManager, messages::kShowInFileManager));
        if (!item->Directory())
            items.push_back(Choice(Action::OpenInEditor, messages::kOpenInEditor));
    }
    if (item)
        items.push_back(Choice(Action::CopyPath, messages::kCopyPath));
    // A separator is added only when something comes before it and the last entry is not one
    // already. For example, an entry with Run and no folder item gives Run, separator, Reload.
    if (!items.empty() && !items.back().IsSeparator())
        items.push_back(fw::MenuChoice::Separator());
    items.push_back(Choice(Action::Reload, messages::kReload));
    return items;
}

void Window1::LB1_ContextualMenuAction(int row, int action) {
    switch (static_cast<RowAction>(action)) {
    case RowAction::Reload:
        ReloadLB1(true);
        return;
    case RowAction::Run:
        // The row is selected first, so the double-click handler runs it as if it had been
        // double-clicked.
        fw::Need(LB1).SetListIndex(row);
        LB1_DoubleClick();
        return;
    case RowAction::SetShortcut:
        SetShortcutForRow(row);
        return;
    case RowAction::ShowInFileManager:
    case RowAction::OpenInEditor:
    case RowAction::CopyPath:
        break;
    }
    // If the row no longer maps to a folder item, none of the file actions does anything.
    std::optional<ScriptRow> script = RowAt(row);
    fw::FolderItemRef item = script ? m_scripts.ItemOf(*script) : nullptr;
    if (!item)
        return;
    fw::Platform& platform = m_home.Framework().GetPlatform();
    const std::string path = item->AbsolutePath();
    switch (static_cast<RowAction>(action)) {
    case RowAction::ShowInFileManager:
        platform.ShowInFileManager(path);
        break;
    case RowAction::OpenInEditor:
        if (!platform.OpenInTextEditor(path))
            my_msgbox(messages::kNoEditor);
        break;
    case RowAction::CopyPath:
        platform.SetClipboardText(path);
        // The bytes are on the clipboard as they are; where they are pasted they may be read as
        // UTF-8 and no longer lead to the file.
        if (!fw::IsUtf8(path))
            my_msgbox(messages::kPathNotUtf8);
        break;
    default:
        break;
    }
}

} // namespace korvane
