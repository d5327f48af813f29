// Seams through which tests replace the framework's modal windows and its reach into the outside
// world, so that they run headless and see what would have been shown, chosen, launched or sent.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace fw {

class FolderItem;
class SelectFolderDialog;
struct AppleEvent;

struct Seams {
    // Shows a message instead of the modal message box.
    std::function<void(const std::string& text)> msgBox;
    // Answers the folder dialog instead of the user: the chosen folder, or nil for cancel.
    std::function<std::shared_ptr<FolderItem>(const SelectFolderDialog& dialog)> selectFolder;
    // Launches an item instead of the platform.
    std::function<void(const FolderItem& item, bool activate)> launch;
};

// The seams in force; empty members mean the real behaviour.
Seams& TestSeams();

// Who delivers Apple events: installed by the program at start-up (the bridge). Without one, no event
// is sent.
using AppleEventSender = std::function<bool(const AppleEvent& event)>;
void SetAppleEventSender(AppleEventSender sender);

} // namespace fw
