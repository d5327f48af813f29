// The toolkit's own widget dialogs for the platform's modal things: the message box, the folder dialog
// and the shortcut dialog. They are Qt, not one operating system's, so any platform may answer
// Platform::ShowMessage, ChooseFolder and EditShortcut with them, or with its desktop's native ones.
// Each is modal over `parent` (nullptr: no parent), kept above every window, and ends when the
// application quits while it is up, as if the user had cancelled.
#pragma once

#include "framework/Dialogs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class FolderItem;
class Window;

namespace qtdialogs {

// A box with `text` and an OK button; returns once the user dismisses it.
void ShowMessage(Window* parent, const std::string& text);

// A box with `text` and one button per caption that is not modal; `chosen` gets the pressed button's
// index. What it returns closes the box unanswered.
std::function<void()> ShowAside(Window* parent, const std::string& text, const std::vector<std::string>& captions,
                                std::function<void(int)> chosen);

// A folder chooser titled `request.Title`, with `request.PromptText` above the folders and the
// accept button captioned `request.ActionButtonCaption` (empty: the toolkit's caption), opening in
// `request.InitialDirectory` when it is given. The chosen folder; nil for cancel.
std::shared_ptr<FolderItem> ChooseFolder(Window* parent, const SelectFolderDialog& request);

// A dialog that records one key combination (the last one pressed), says what it would replace
// through `request.ConflictText`, and offers set, remove (only when `request.Keys` is not empty) and
// cancel. With Set, `keys` is the recorded combination as portable text.
ShortcutDialog::Result EditShortcut(Window* parent, const ShortcutDialog& request);

} // namespace qtdialogs
} // namespace fw
