// The message box, the folder dialog and Apple events, through the runtime.
#include "framework/Dialogs.h"

#include "framework/FolderItem.h"
#include "framework/Keys.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"

namespace fw {

void MsgBox(const std::string& text, Window* parent) {
    Runtime& runtime = Need(Runtime::Current());
    if (runtime.Quitting())
        return;
    Runtime::ModalScope modal(runtime);
    runtime.GetPlatform().ShowMessage(parent, text);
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
