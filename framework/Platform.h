// What the framework asks of the operating system and its desktop. Each operating system answers from
// a folder of its own (platform/linux/ today), chosen when the program is built; the program makes
// its platform through platform/Native.h, and tests put a recording double of Platform in its place.
#pragma once

#include "framework/Dialogs.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fw {

class FolderItem;
class Window;
using FolderItemRef = std::shared_ptr<FolderItem>;

// A key combination that GrabKeys could not take, and why, in one line of English.
struct KeyGrabFailure {
    std::string keys;
    std::string why;
    bool takenByAnother = false; // another program (or the desktop) holds it
    bool operator==(const KeyGrabFailure&) const = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Shows `text` in a modal message box over `parent` (nullptr: no parent) and waits until the user
    // dismisses it, or until the application quits.
    virtual void ShowMessage(Window* parent, const std::string& text) = 0;
    // Shows `text` with one button per caption in a box over `parent` that holds nothing up: the program
    // goes on, and `chosen` runs on the event loop with the index of the button the user pressed
    // (closing the box presses none); the first button is the default. Returns what takes the box away
    // unanswered. The toolkit's own
    // box unless a platform shows its desktop's.
    virtual std::function<void()> ShowAside(Window* parent, const std::string& text,
                                            const std::vector<std::string>& captions,
                                            std::function<void(int)> chosen);
    // Lets the user choose a folder in a modal dialog over `parent`; nil for cancel, and when the
    // application quits while the dialog is up.
    virtual FolderItemRef ChooseFolder(Window* parent, const SelectFolderDialog& dialog) = 0;
    // Lets the user record one key combination in a modal dialog over `parent`, as ShortcutDialog
    // describes; Cancel when the application quits while the dialog is up.
    virtual ShortcutDialog::Result EditShortcut(Window* parent, const ShortcutDialog& dialog) = 0;

    // Takes the key combinations `keys` (portable texts, "Ctrl+Alt+J") for this program wherever the
    // keyboard focus is, in place of all it took before: from now on they reach no other program, and
    // `pressed` runs on the event loop with a combination's text each time it is pressed. Returns the
    // combinations it could not take, each with the reason: another program holds it, no key of the
    // keyboard gives it, the desktop cannot be reached. One that another program holds is taken
    // later, within a few seconds of that program letting it go, for as long as it is still wanted.
    virtual std::vector<KeyGrabFailure> GrabKeys(const std::vector<std::string>& keys,
                                                 std::function<void(const std::string& keys)> pressed) = 0;
    // Gives back every combination GrabKeys took; other programs receive them again.
    virtual void ReleaseKeys() = 0;

    // How the desktop is to be asked to float a window above every application's (Frame 7): as a
    // utility window, which tiling window managers float rather than tile; mapped as a window that
    // takes no focus, for the window managers that give every new window the focus (it takes the
    // focus again once on screen, when clicked); and whether the desktop moves such a window without
    // telling the toolkit, so that where it is must be asked of the display server (WindowOrigin).
    struct FloatingRules {
        bool utility = false;
        bool mapWithoutFocus = false;
        bool movesUnseen = false;
    };
    virtual FloatingRules FloatingWindowRules() const { return {}; }
    // Where the top-left corner of `window` (its menu bar and content, without the title bar) is on the
    // screen as the display server has it now, for a window that a compositor may move without telling
    // the toolkit; nothing when the toolkit's own record is all there is.
    virtual std::optional<std::pair<int, int>> WindowOrigin(const Window& window);

    // Opens the item: runs it when it is a program, else hands it to the desktop's opener.
    virtual void Launch(const FolderItem& item, bool activate) = 0;

    // Makes this process the user's one running palette. Ours when it now is; `comeForward` then runs
    // on the event loop whenever a later launch asks it to come to the front. Forwarded when another
    // one runs and has been asked to come forward; NoAnswer when another one runs but could not be
    // asked within a short time (it is stopped, or hangs), which has been said. This process should
    // end unless it is Ours.
    enum class InstanceClaim { Ours, Forwarded, NoAnswer };
    virtual InstanceClaim ClaimSingleInstance(std::function<void()> comeForward) = 0;
    // Shows the item at `path` in the desktop's file manager, selected in its folder; where no file
    // manager answers, opens the folder that holds it. Returns without waiting for either.
    virtual void ShowInFileManager(const std::string& path) = 0;
    // Opens the file in the desktop's text editor, never in a program that would run it. False, with
    // nothing started, when the desktop names no editor that could be started.
    virtual bool OpenInTextEditor(const std::string& path) = 0;
    // Puts `text` on the clipboard as plain text. Bytes that are not UTF-8 (a file name's) go there as
    // they are, never turned into other characters.
    virtual void SetClipboardText(const std::string& text) = 0;

    // From now on, runs `quit` on the event loop whenever the system asks the application to quit.
    virtual void WatchQuitRequests(std::function<void()> quit) = 0;
    // True once the system has asked the application to quit, even before `quit` has had its turn on
    // the event loop: work that waits ends early then.
    virtual bool QuitRequestPending() const = 0;
};

// A file's four-character type code, where the system keeps such codes; empty when it has none.
// Writing is a courtesy to other tools and never fails: a file system that refuses is left alone.
std::string ReadTypeCode(const std::string& path);
void WriteTypeCode(const std::string& path, const std::string& code);

} // namespace fw
