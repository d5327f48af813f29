// Modal things: the message box, the folder dialog, and the Apple event that activates another
// application. Each goes through the runtime's platform; once quitting has begun none of them is
// shown or sent.
#pragma once

#include <functional>
#include <memory>
#include <array>
#include <string>
#include <vector>

namespace fw {

class FolderItem;
class Window;

// Shows `text` in a modal message box above every window, over `parent` when it is given, and waits
// until the user dismisses it.
void MsgBox(const std::string& text, Window* parent = nullptr);

// Shows `text` with one button per caption, the first the default, in a box over `parent` that holds
// nothing up; `chosen` runs on the event loop with the index of the button pressed. Returns what
// takes the box away unanswered. Nothing is shown once quitting has begun.
std::function<void()> AskAside(const std::string& text, const std::vector<std::string>& captions,
                               std::function<void(int)> chosen, Window* parent = nullptr);

class SelectFolderDialog {
public:
    std::string ActionButtonCaption;
    std::string Title;
    std::string PromptText;
    // The folder the dialog opens in; nil: the platform's choice.
    std::shared_ptr<FolderItem> InitialDirectory;
    // What the dialog itself shows, where the toolkit's translation may leave it in the system's
    // language: its fields' labels, its cancel button, its list's headings (name, size, type, date)
    // and a folder's type in that list. Empty: the toolkit's own.
    struct Words {
        std::string lookIn;
        std::string fileName;
        std::string fileType;
        std::string cancel;
        std::array<std::string, 4> headings;
        std::string folderType;
    };
    Words DialogWords;
    // The folder the user chose, or nil when the dialog was cancelled. The dialog opens over `parent`
    // when it is given.
    std::shared_ptr<FolderItem> ShowModal(Window* parent = nullptr);
};

// A modal dialog that records one key combination for something (a script), shows what the
// combination would take from something else, and can take the combination away.
class ShortcutDialog {
public:
    std::string Title;
    std::string PromptText;
    std::string SetCaption;
    std::string RemoveCaption;
    std::string CancelCaption;
    // The combination the thing has now, portable text ("Ctrl+Alt+J"); empty when it has none, and
    // then there is nothing to remove.
    std::string Keys;
    // A line shown below the combination once one is recorded, saying what setting it replaces;
    // empty when it replaces nothing.
    std::function<std::string(const std::string& keys)> ConflictText;
    // Why the combination cannot be set (it is one the program answers itself), shown in place of the
    // conflict; empty when it can. A refused combination cannot be set.
    std::function<std::string(const std::string& keys)> RefusalText;

    enum class Choice { Cancel, Set, Remove };
    struct Result {
        Choice choice = Choice::Cancel;
        std::string keys; // with Set: the recorded combination, portable text
    };
    // The user's choice. Set always comes with one combination (CanonicalKeys' text); what was
    // chosen as the application began to quit, and anything once it has, is Cancel.
    Result ShowModal(Window* parent = nullptr);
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
