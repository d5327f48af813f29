// Window1: start-up and close of the palette, the script tree, launching, the front-application
// watcher, the folder chooser and messages.
#include "palette/Window1.h"

#include "bridge/Bridge.h"
#include "framework/Dialogs.h"
#include "framework/Fields.h"
#include "framework/Keys.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"
#include "framework/Text.h"
#include "palette/Messages.h"
#include "palette/PaletteHome.h"
#include "palette/menus/MenuBar1.h"
#include "settings/Settings.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace korvane {

Window1& Window1::Accessor() {
    PaletteHome& home = PaletteHome::Current();
    if (home.palette != nullptr && home.palette->IsOpen())
        return *home.palette;
    if (home.Framework().Quitting()) {
        // No new palette once quitting has begun; the closed one still answers, doing nothing.
        return fw::Need(home.palette);
    }
    Window1& window = home.Framework().Adopt(std::make_unique<Window1>(home));
    home.palette = &window; // the accessor called from inside Open yields this palette
    window.Open();
    return window;
}

Window1::Window1(PaletteHome& home) : m_home(home) {
    LayoutEvent = [this] { Layout(); };
    CreateControlsEvent = [this] { CreateControls(); };
    OpenEvent = [this] { Event_Open(); };
    CloseEvent = [this] { Event_Close(); };
}

Window1::~Window1() {
    // The platform outlives the palette; it must not report presses to a palette that is gone.
    if (!m_heldKeys.empty())
        m_home.Framework().GetPlatform().ReleaseKeys();
    // Nor may a script go on holding its host once the palette that started it has gone.
    for (auto& [host, runs] : m_runs) {
        if (runs.run)
            host->Stop();
        if (runs.closeStopBox)
            runs.closeStopBox();
    }
}

// --- start-up and close ---

void Window1::Layout() {
    SetMenuBar(MenuBar1::Accessor());
    Title = messages::kPaletteTitle;
    SetWidth(150);
    SetHeight(200);
    MinWidth = 64;
    MinHeight = 64;
    MaxWidth = 32000;
    MaxHeight = 32000;
    Placement = 0;
    Frame = 7;
    Resizeable = true;
    LiveResize = true;
    CloseButton = true;
    MinimizeButton = true;
    MaximizeButton = false;
    SetVisible(true);
    MenuBarVisible = true;
}

void Window1::CreateControls() {
    _CreateControls0();
}

void Window1::_CreateControls0() {
    LB1 = std::make_unique<fw::Listbox>();
    LB1->Name = "LB1";
    AddControl(*LB1);
    LB1->Left = 0;
    LB1->Top = 0;
    LB1->Width = 150;
    LB1->Height = 174;
    LB1->LockLeft = LB1->LockTop = LB1->LockRight = LB1->LockBottom = true;
    LB1->Hierarchical = true;
    LB1->HasHeading = false;
    LB1->ScrollBarVertical = true;
    LB1->ScrollbarHorizontal = false;
    LB1->TextFont = "System";
    LB1->TextSize = 10;
    LB1->SelectionType = 0;
    LB1->TabIndex = 0;
    LB1->TabStop = true;
    LB1->AccessibleName = messages::kListName;
    LB1->BlankRowName = messages::kBlankRowName;
    LB1->Apply();
    LB1->SetColumnCount(2);
    LB1->ExpandRow = [this](int row) { LB1_ExpandRow(row); };
    LB1->CollapseRow = [this](int row) { LB1_CollapseRow(row); };
    LB1->DoubleClick = [this] { LB1_DoubleClick(); };
    LB1->RowHelp = [this](int row) { return RowHelp(row); };
    LB1->ConstructContextualMenu = [this](int row) { return LB1_ConstructContextualMenu(row); };
    LB1->ContextualMenuAction = [this](int row, int action) { LB1_ContextualMenuAction(row, action); };
    LB1->RowShortcut = [this](int row) { return RowShortcut(row); };

    BevelButton1 = std::make_unique<fw::BevelButton>();
    BevelButton1->Name = "BevelButton1";
    AddControl(*BevelButton1);
    BevelButton1->Left = 5;
    BevelButton1->Top = 177;
    BevelButton1->Width = 140;
    BevelButton1->Height = 20;
    BevelButton1->LockLeft = BevelButton1->LockRight = BevelButton1->LockBottom = true;
    BevelButton1->LockTop = false;
    BevelButton1->Caption = messages::kChooseFolderButton;
    BevelButton1->CaptionAlign = 3;
    BevelButton1->AcceptFocus = false;
    BevelButton1->KeyboardShortcut = "Cmd+O"; // the button takes no focus; the keyboard reaches it so
    BevelButton1->TextFont = "System";
    BevelButton1->TextSize = 10;
    BevelButton1->TabIndex = 1;
    BevelButton1->TabStop = true;
    BevelButton1->Apply();
    BevelButton1->Action = [this] { BevelButton1_Action(); };

    Timer1 = std::make_unique<Window1Timer1>();
    Timer1->Constructor();
    Timer1->_SetWindow(this);
    Timer1->Name = "Timer1";
    Timer1->Mode = 2;
    Timer1->Period = 1000;
    Timer1->Action = [this] { Timer1_Action(); };
    Timer1->Reset();
    // Where the bridge hears that another application came to the front, the timer ticks at once.
    m_home.Bridge().WatchFront([this] { Timer1->Fire(); });
}

void Window1::Event_Open() {
    gAiver = m_home.Bridge().Call("getAiVer");
    gMyPref = settings::LocateSettingsFile();
    if (fw::FolderItemRef folder = settings::DefaultScriptFolder(gAiver))
        gMyScriptFolder = folder;
    else
        gMyScriptFolder = settings::FirstStartFolder(); // the host's table knows no folder here
    std::string unread;
    fw::Need(gMyPref).RemoveUnfinishedSaves();
    if (auto stored = settings::Read(fw::Need(gMyPref), &unread)) {
        // Bounds as stored, made usable: within the window's minimum and maximum size, and with its
        // title bar, menu bar and button on a screen.
        Window1& window = Accessor();
        window.SetLeft(stored->left);
        window.SetTop(stored->top);
        window.SetWidth(std::max(stored->width, window.MinWidth));
        window.SetHeight(std::max(stored->height, window.MinHeight));
        window.EnsureOnScreen();
        std::string unusable;
        if (fw::FolderItemRef folder = settings::ResolveFolder(stored->folderPath, &unusable))
            gMyScriptFolder = folder;
        else if (!unusable.empty())
            std::cerr << "korvane: the stored script folder cannot be used on this system (" << unusable
                      << "); the default folder is listed instead" << std::endl;
    } else if (!unread.empty()) {
        std::cerr << "korvane: settings not read from " << gMyPref->AbsolutePath() << ": " << unread
                  << std::endl;
    }
    MakeFirstStartFolder();
    LoadShortcuts();
    setLB1();
}

void Window1::Event_Close() {
    // Closing always ends the program; a settings file that cannot be written is reported, not fatal.
    if (!gMyPref) {
        std::cerr << "korvane: settings not saved: there is no preferences folder" << std::endl;
    } else {
        Window1& window = Accessor();
        settings::Stored values{window.Left(), window.Top(), window.Width(), window.Height(),
                                gMyScriptFolder ? gMyScriptFolder->AbsolutePath() : std::string()};
        if (!settings::Storable(values.folderPath))
            std::cerr << "korvane: the script folder's path does not fit on one line of the settings file "
                         "(a line break in it); saved without it, the next start lists the default folder"
                      << std::endl;
        std::string why;
        if (!settings::Write(*gMyPref, values, &why))
            std::cerr << "korvane: could not write " << gMyPref->AbsolutePath() << ": " << why << std::endl;
    }
    fw::Quit(0);
}

// --- the script tree ---

void Window1::setLB1() {
    fw::Need(LB1).DeleteAllRows();
    FillLB1(ScanScriptFolder());
}

void Window1::FillLB1(const std::string& listing) {
    fw::Listbox& list = fw::Need(LB1);
    if (listing.empty()) {
        // Said when it happens, unless a change in the folder caused it while another application is
        // in front: then it waits for the palette to show, so that it brings nothing forward.
        if (m_byFolderChange && !Visible())
            m_waitingMessage = messages::kNothingToList;
        else
            my_msgbox(messages::kNothingToList);
        return;
    }
    m_waitingMessage.clear(); // something to list: what waited no longer holds
    // One row per entry; the cells hold the listing's bytes less its entry markers.
    const int entries = fw::CountFields(listing, kEntryEnd);
    list.ReserveRows(entries, listing.size() -
                                  static_cast<std::size_t>(entries - 1) * std::string_view(kEntryEnd).size());
    int row = 0;
    fw::ForEachField(listing, kEntryEnd, [&](std::string_view entry) {
        std::string_view name = fw::NthFieldView(entry, kChildrenStart, 1);
        std::string_view children = fw::NthFieldView(entry, kChildrenStart, 2);
        if (!children.empty()) {
            list.AddFolder("");
            list.SetCell(row, 1, children);
            list.SetCell(row, 0, name);
        } else {
            list.AddRow(name);
        }
        ++row;
    });
    list.SetColumnCount(1);
}

void Window1::LB1_ExpandRow(std::int32_t row) {
    fw::Listbox& list = fw::Need(LB1);
    std::string_view folder = list.CellView(row, 0);
    std::string_view children = list.CellView(row, 1);
    // One child row per field, each with the folder's name in column 1, added in one step.
    list.AddRows(children, kChildEnd, folder);
}

void Window1::LB1_CollapseRow(std::int32_t row) {
    fw::Listbox& list = fw::Need(LB1);
    int n = fw::CountFields(list.CellView(row, 1), kChildEnd);
    for (int k = row + n; k >= row + 1; --k)
        list.RemoveRow(k);
}

// The whole name of a row and where it lives, for a row whose name the list cuts off.
std::string Window1::RowHelp(std::int32_t row) {
    std::optional<ScriptRow> script = RowAt(row);
    if (!script || script->name.empty())
        return {};
    std::string name(script->name);
    fw::FolderItemRef item = m_scripts.ItemOf(*script);
    return item ? name + "\n" + item->AbsolutePath() : name;
}

std::optional<ScriptRow> Window1::RowAt(std::int32_t row) const {
    if (!LB1)
        return std::nullopt;
    return ScriptFolder::RowAt(LB1->RowStore(), row);
}

// --- launching ---

void Window1::LB1_DoubleClick() {
    fw::Listbox& list = fw::Need(LB1);
    const int row = list.ListIndex();
    if (row < 0)
        return; // nothing selected
    const bool wasOpen = list.Expanded(row);
    list.SetExpanded(row, !wasOpen);
    if (list.Expanded(row))
        return; // a folder row just opened
    if (wasOpen)
        return; // a folder row just closed; it names no script
    std::string parent = list.Cell(row, 1);
    std::string name = list.Cell(row, 0);
    if (name.empty())
        return;
    goscript(m_scripts.Lookup(parent, name), name);
}

void Window1::goscript(const fw::FolderItemRef& item, const std::string& name) {
    if (!item || !item->Exists()) {
        my_msgbox(messages::NotFound(name));
        return;
    }
    // The name decides, as the row shows it; a file no host runs does nothing.
    if (bridge::Host* host = m_home.Hosts().ForFile(name, item->AbsolutePath()))
        RunInHost(*host, *item, name);
}

// --- the front-application watcher ---

void Window1::Timer1_Action() {
    std::optional<std::string> answer = m_home.Bridge().TryCall("frontAppli");
    if (!answer)
        return; // no answer in time, or none at all: the front is unknown, the palette stays as it is
    const std::string& front = *answer;
    bool shown = true; // a host or the palette itself is in front
    if (bridge::Host* host = m_home.Hosts().InFront(front)) {
        m_home.Hosts().SeenInFront(*host);
    } else if (!fw::TextEquals(front, messages::kPaletteTitle)) {
        shown = false;
    } // the palette: the host worked in last stays the one messages give the front back to
    Accessor().SetVisible(shown);
    KeysFollowFront(shown);
    if (shown)
        TellWaitingMessage();
}

// --- the folder chooser ---

void Window1::BevelButton1_Action() {
    auto dialog = std::make_unique<fw::SelectFolderDialog>();
    m_home.Bridge().Call("acctivemyapp");
    dialog->ActionButtonCaption = messages::kChooseAction;
    dialog->Title = messages::kChooseTitle;
    dialog->PromptText = messages::kChoosePrompt;
    dialog->DialogWords = messages::FolderDialogWords();
    dialog->InitialDirectory = gMyScriptFolder;
    SetVisible(false);
    fw::FolderItemRef chosen = dialog->ShowModal(this);
    SetVisible(true);
    AI_ACCTIVE();
    if (!chosen)
        return;
    gMyScriptFolder = chosen;
    setLB1();
    UpdateKeyGrabs(); // the new folder's shortcuts in place of the old one's
}

// --- keyboard shortcuts of scripts ---

void Window1::LoadShortcuts() {
    gShortcutFile = settings::LocateShortcutsFile();
    fw::Need(gShortcutFile).RemoveUnfinishedSaves();
    std::vector<std::string> problems;
    std::string why;
    // A quit request while a large file is read ends the reading; the table is then not saved over it.
    fw::Platform& platform = m_home.Framework().GetPlatform();
    gShortcuts = settings::ShortcutTable::Read(
        fw::Need(gShortcutFile), fw::CanonicalKeys, &problems, &why,
        [&platform] { return platform.QuitRequestPending(); }, OwnKeys());
    for (const std::string& problem : problems)
        std::cerr << "korvane: " << gShortcutFile->AbsolutePath() << ": " << problem << std::endl;
    if (!why.empty())
        std::cerr << "korvane: shortcuts not read from " << gShortcutFile->AbsolutePath() << ": " << why
                  << std::endl;
}

bool Window1::RowTakesShortcut(std::int32_t row) {
    std::optional<ScriptRow> script = RowAt(row);
    return gMyScriptFolder && script && script->kind == ScriptRow::Kind::Entry;
}

std::string Window1::RowShortcut(std::int32_t row) {
    // Asked while the list draws: nothing here may throw.
    if (!gMyScriptFolder || gShortcuts.Entries().empty())
        return {};
    std::optional<ScriptRow> script = RowAt(row);
    std::string relative = script ? script->RelativePath() : std::string();
    return relative.empty() ? std::string() : gShortcuts.KeysOf(gMyScriptFolder->AbsolutePath(), relative);
}

void Window1::SetShortcutForRow(std::int32_t row) {
    fw::Runtime& runtime = m_home.Framework();
    if (runtime.Quitting() || !RowTakesShortcut(row))
        return;
    const std::string folder = gMyScriptFolder->AbsolutePath();
    const ScriptRow script = *RowAt(row);
    const std::string relative = script.RelativePath();
    const std::string name(script.name);

    fw::ShortcutDialog dialog;
    dialog.Title = messages::kShortcutTitle;
    dialog.PromptText = messages::ShortcutPrompt(name);
    dialog.SetCaption = messages::kShortcutSet;
    dialog.RemoveCaption = messages::kShortcutRemove;
    dialog.CancelCaption = messages::kShortcutCancel;
    dialog.Keys = gShortcuts.KeysOf(folder, relative);
    dialog.ConflictText = [&](const std::string& keys) {
        std::string other = gShortcuts.ScriptOf(folder, fw::CanonicalKeys(keys));
        if (other.empty() || other == relative)
            return std::string();
        return messages::ShortcutReplaces(other);
    };
    // Keys the palette answers itself would stop doing what they do (Ctrl+Q would run a script).
    const std::vector<std::string> own = OwnKeys();
    auto isOwn = [&own](const std::string& keys) {
        return std::find(own.begin(), own.end(), fw::CanonicalKeys(keys)) != own.end();
    };
    dialog.RefusalText = [&](const std::string& keys) {
        if (!isOwn(keys))
            return std::string();
        return messages::ShortcutIsPalettes(fw::KeysForDisplay(keys));
    };

    m_home.Bridge().Call("acctivemyapp");
    // The dialog records keys by their presses, so none may be held while it is up.
    m_editingShortcut = true;
    UpdateKeyGrabs();
    fw::ShortcutDialog::Result result = dialog.ShowModal(this);
    m_editingShortcut = false;
    // The dialog was the palette's, over the palette: the front is ours.
    m_frontIsOurs = true;

    bool changed = false;
    if (result.choice == fw::ShortcutDialog::Choice::Set && !isOwn(result.keys)) {
        changed = dialog.Keys != result.keys;
        gShortcuts.Assign(folder, relative, result.keys);
    } else if (result.choice == fw::ShortcutDialog::Choice::Remove) {
        changed = gShortcuts.Remove(folder, relative);
    }
    std::string why;
    bool saved = !changed || gShortcuts.Write(fw::Need(gShortcutFile), &why);
    if (!saved)
        std::cerr << "korvane: could not write " << gShortcutFile->AbsolutePath() << ": " << why << std::endl;
    fw::Need(LB1).Refresh();

    std::vector<fw::KeyGrabFailure> failures = UpdateKeyGrabs();
    const fw::KeyGrabFailure* refused = nullptr;
    for (const fw::KeyGrabFailure& failure : failures) {
        if (result.choice == fw::ShortcutDialog::Choice::Set && failure.keys == result.keys)
            refused = &failure;
    }
    if (!saved)
        my_msgbox(messages::kShortcutSaveFailed);
    if (refused != nullptr) {
        std::string keys = fw::KeysForDisplay(refused->keys);
        my_msgbox(refused->takenByAnother ? messages::ShortcutTakenByAnother(keys)
                                          : messages::ShortcutNotOnKeyboard(keys));
    }
    if (saved && refused == nullptr)
        AI_ACCTIVE();
}

void Window1::KeysFollowFront(bool hostOrPaletteInFront) {
    m_frontIsOurs = hostOrPaletteInFront;
    UpdateKeyGrabs();
}

std::vector<fw::KeyGrabFailure> Window1::UpdateKeyGrabs() {
    fw::Runtime& runtime = m_home.Framework();
    std::vector<std::string> wanted;
    if (m_frontIsOurs && !m_editingShortcut && IsOpen() && !runtime.Quitting() && gMyScriptFolder) {
        for (const settings::Shortcut& shortcut : gShortcuts.InFolder(gMyScriptFolder->AbsolutePath()))
            wanted.push_back(shortcut.keys);
    }
    // Keys that could not be taken are asked for again only when the front or the shortcuts change,
    // not at every tick of the watcher.
    if (wanted == m_heldKeys)
        return {};
    m_heldKeys = wanted;
    if (wanted.empty()) {
        runtime.GetPlatform().ReleaseKeys();
        return {};
    }
    std::vector<fw::KeyGrabFailure> failures =
        runtime.GetPlatform().GrabKeys(wanted, [this](const std::string& keys) {
            fw::Dispatch("shortcut " + keys, [this, &keys] { ShortcutPressed(keys); });
        });
    std::set<std::string> failing;
    for (const fw::KeyGrabFailure& failure : failures) {
        failing.insert(failure.keys);
        if (m_reportedGrabFailures.insert(failure.keys).second)
            std::cerr << "korvane: the shortcut " << failure.keys << " cannot be used: " << failure.why
                      << std::endl;
    }
    std::erase_if(m_reportedGrabFailures, [&](const std::string& keys) { return !failing.contains(keys); });
    return failures;
}

void Window1::ShortcutPressed(const std::string& keys) {
    fw::Runtime& runtime = m_home.Framework();
    // While a message or dialog of the palette is up the palette does nothing else.
    if (runtime.Quitting() || runtime.ModalOpen() || !IsOpen() || !gMyScriptFolder)
        return;
    std::string relative = gShortcuts.ScriptOf(gMyScriptFolder->AbsolutePath(), keys);
    if (relative.empty())
        return;
    // The lookup of a double-click: the script folder's entry, or an entry of one of its folders.
    auto [inFolder, name] = ScriptFolder::SplitRelativePath(relative);
    goscript(m_scripts.Lookup(inFolder, name), std::string(name));
}

// --- messages ---

void Window1::my_msgbox(const std::string& text) {
    m_home.Bridge().Call("acctivemyapp");
    fw::MsgBox(text, this);
    AI_ACCTIVE();
}

void Window1::AI_ACCTIVE() {
    // The front goes back to the host the user worked in last; before any host was in front, to the
    // first host (the helper scripts', whose activate event tells whether it runs).
    bridge::Host* host = m_home.Hosts().LastInFront();
    if (host != nullptr)
        BringForward(*host);
}

// --- menu items ---

fw::MenuItemRef Window1::MenuItemNamed(const char* name) {
    return fw::Need(GetMenuBar())._Lookup(name);
}

fw::MenuItemRef Window1::EditMenu() {
    return MenuItemNamed("EditMenu");
}
fw::MenuItemRef Window1::EditSelectAll() {
    return MenuItemNamed("EditSelectAll");
}
fw::MenuItemRef Window1::UntitledMenu0() {
    return MenuItemNamed("UntitledMenu0");
}
fw::MenuItemRef Window1::EditClear() {
    return MenuItemNamed("EditClear");
}
fw::MenuItemRef Window1::EditPaste() {
    return MenuItemNamed("EditPaste");
}
fw::MenuItemRef Window1::EditCopy() {
    return MenuItemNamed("EditCopy");
}
fw::MenuItemRef Window1::EditCut() {
    return MenuItemNamed("EditCut");
}
fw::MenuItemRef Window1::UntitledMenu1() {
    return MenuItemNamed("UntitledMenu1");
}
fw::MenuItemRef Window1::EditUndo() {
    return MenuItemNamed("EditUndo");
}
fw::MenuItemRef Window1::FileMenu() {
    return MenuItemNamed("FileMenu");
}

std::shared_ptr<fw::QuitMenuItem> Window1::FileQuit() {
    fw::MenuItemRef item = MenuItemNamed("FileQuit");
    if (!item)
        return nullptr;
    auto quit = std::dynamic_pointer_cast<fw::QuitMenuItem>(item);
    if (!quit)
        throw fw::IllegalCastException();
    return quit;
}

} // namespace korvane
