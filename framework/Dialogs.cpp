// The message box, the folder dialog and Apple events, through the runtime.
#include "framework/Dialogs.h"

#include "framework/FolderItem.h"
#include "framework/Keys.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"

#include <cstdlib>
#include <iostream>

namespace fw {
namespace {

// With KORVANE_REPORT_MESSAGES set, each box's text is also written to standard error, one line
// ("korvane: message: ", the text with its line breaks as "\n"), for tests and for reports of what
// the user saw.
void Report(const std::string& text) {
    if (std::getenv("KORVANE_REPORT_MESSAGES") == nullptr)
        return;
    std::string line;
    for (char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::cerr << "korvane: message: " << line << std::endl;
}

} // namespace

void MsgBox(const std::string& text, Window* parent) {
    Runtime& runtime = Need(Runtime::Current());
    if (runtime.Quitting())
        return;
    Report(text);
    Runtime::ModalScope modal(runtime);
    runtime.GetPlatform().ShowMessage(parent, text);
}

std::function<void()> AskAside(const std::string& text, const std::vector<std::string>& captions,
                               std::function<void(int)> chosen, Window* parent) {
    Runtime& runtime = Need(Runtime::Current());
    if (runtime.Quitting())
        return [] {};
    Report(text);
    return runtime.GetPlatform().ShowAside(parent, text, captions, std::move(chosen));
}

std::shared_ptr<FolderItem> SelectFolderDialog::ShowModal(Window* parent) {
    Runtime& runtime = Need(Runtime::Current());
    if (runtime.Quitting())
        return nullptr;
    Runtime::ModalScope modal(runtime);
    FolderItemRef chosen = runtime.GetPlatform().ChooseFolder(parent, *this);
    // A choice made as the application began to quit is not acted on.
    return runtime.Quitting() ? nullptr : chosen;
}

ShortcutDialog::Result ShortcutDialog::ShowModal(Window* parent) {
    Runtime& runtime = Need(Runtime::Current());
    if (runtime.Quitting())
        return {};
    Runtime::ModalScope modal(runtime);
    Result result = runtime.GetPlatform().EditShortcut(parent, *this);
    if (runtime.Quitting())
        return {};
    if (result.choice == Choice::Set) {
        result.keys = CanonicalKeys(result.keys);
        if (result.keys.empty())
            return {};
    }
    return result;
}

bool AppleEvent::Send() const {
    Runtime& runtime = Need(Runtime::Current());
    if (runtime.Quitting() || !runtime.appleEventSender)
        return false;
    return runtime.appleEventSender(*this);
}

std::shared_ptr<AppleEvent> NewAppleEvent(std::string eventClass, std::string eventID, std::string creator) {
    return std::make_shared<AppleEvent>(
        AppleEvent{std::move(eventClass), std::move(eventID), std::move(creator)});
}

} // namespace fw
