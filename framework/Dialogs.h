// Modal things: the message box, the folder dialog, and the Apple event that activates another
// application. Each goes through the runtime's platform; once quitting has begun none of them is
// shown or sent.
#pragma once

#include <memory>
#include <string>

namespace fw {

class FolderItem;
class Window;

// Shows `text` in a modal message box above every window, over `parent` when it is given, and waits
// until the user dismisses it.
void MsgBox(const std::string& text, Window* parent = nullptr);

class SelectFolderDialog {
public:
    std::string ActionButtonCaption;
    std::string Title;
    std::string PromptText;
    // The folder the dialog opens in; nil: the platform's choice.
    std::shared_ptr<FolderItem> InitialDirectory;
    // The folder the user chose, or nil when the dialog was cancelled. The dialog opens over `parent`
    // when it is given.
    std::shared_ptr<FolderItem> ShowModal(Window* parent = nullptr);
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
