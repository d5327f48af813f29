// Modal things: the message box, the folder dialog, and the Apple event that activates another
// application.
#pragma once

#include <memory>
#include <string>

namespace fw {

class FolderItem;

// While a modal message box or dialog of the framework is up, timers hold their ticks: what the
// program does with its windows around a dialog (hiding the palette while the folder dialog is open)
// is not undone by a tick in the middle of it.
bool ModalDialogOpen();

// Shows `text` in a modal message box above every window and waits until the user dismisses it.
void MsgBox(const std::string& text);

class SelectFolderDialog {
public:
    std::string ActionButtonCaption;
    std::string Title;
    std::string PromptText;
    // The folder the user chose, or nil when the dialog was cancelled.
    std::shared_ptr<FolderItem> ShowModal();
};

struct AppleEvent {
    std::string eventClass;
    std::string eventID;
    std::string creator; // the target application's creator code
    // True when the event reached its target.
    bool Send() const;
};

std::shared_ptr<AppleEvent> NewAppleEvent(std::string eventClass, std::string eventID, std::string creator);

} // namespace fw
