// The palette: one floating window listing the script folder as a two-level tree, with a button to
// choose another folder and a timer that shows the palette only while the host or the palette is in
// front.
#pragma once

#include "bridge/Bridge.h"
#include "bridge/Hosts.h"
#include "framework/Controls.h"
#include "framework/FolderItem.h"
#include "framework/FolderWatcher.h"
#include "framework/Menu.h"
#include "framework/Platform.h"
#include "framework/Window.h"
#include "palette/ScriptFolder.h"
#include "settings/Shortcuts.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// Timer1's class: a timer that belongs to its window.
class Window1Timer1 : public fw::Timer {
public:
    std::int32_t Index = 0;
    void _SetWindow(fw::Window* window) {
        ownerWindow = window;
        BelongTo(window);
    }
    fw::Window* Window() const { return ownerWindow; }
    std::int32_t _Index() const { return Index; }
    void _SetIndex(std::int32_t index) { Index = index; }
    void Constructor() {}

private:
    fw::Window* ownerWindow = nullptr;
};

class PaletteHome;

class Window1 : public fw::Window {
public:
    // The Window1 accessor: the open palette, or a new one, laid out and opened, which the runtime
    // keeps. Called from inside the palette's own Open it yields that palette. Once quitting has
    // begun no palette is made: the last one (closed) answers, or NilObjectException when none was.
    static Window1& Accessor();

    // The palette lives in `home`, which outlives it.
    explicit Window1(PaletteHome& home);
    ~Window1() override;

    fw::FolderItemRef gMyPref;

private:
    ScriptFolder m_scripts; // the script folder, what its rows are and what running a file means

public:
    fw::FolderItemRef& gMyScriptFolder = m_scripts.folder;
    std::string gAiver;
    // The scripts' keyboard shortcuts, and the file that keeps them (nil until Open).
    settings::ShortcutTable gShortcuts;
    fw::FolderItemRef gShortcutFile;

    std::unique_ptr<fw::Listbox> LB1;
    std::unique_ptr<fw::BevelButton> BevelButton1;
    std::unique_ptr<Window1Timer1> Timer1;

    void Layout();
    void CreateControls();
    void _CreateControls0();
    void LB1_ExpandRow(std::int32_t row);
    void LB1_CollapseRow(std::int32_t row);
    void LB1_DoubleClick();
    void BevelButton1_Action();
    void Timer1_Action();
    fw::MenuItemRef EditMenu();
    fw::MenuItemRef EditSelectAll();
    fw::MenuItemRef UntitledMenu0();
    fw::MenuItemRef EditClear();
    fw::MenuItemRef EditPaste();
    fw::MenuItemRef EditCopy();
    fw::MenuItemRef EditCut();
    fw::MenuItemRef UntitledMenu1();
    fw::MenuItemRef EditUndo();
    fw::MenuItemRef FileMenu();
    std::shared_ptr<fw::QuitMenuItem> FileQuit();
    void Event_Open();
    void Event_Close();
    void setLB1();
    void my_msgbox(const std::string& text);
    void AI_ACCTIVE();
    void goscript(const fw::FolderItemRef& item, const std::string& name);
    // The tooltip of a row whose name is cut off: the name and the item's path.
    std::string RowHelp(std::int32_t row);

    // Following the script folder (Window1Follow.cpp): the list is rebuilt when an entry comes, goes
    // or is renamed in the script folder or one of its listed folders.
    std::unique_ptr<fw::FolderWatcher> FolderWatcher1;
    void FolderWatcher1_Changed();
    // Watches the script folder, and with `listedFolders` (the listed folders a scan could read) those
    // too, and nothing else; without, only makes sure the script folder itself is watched.
    void FollowScriptFolder(const std::vector<std::string>* listedFolders);
    // Rebuilds LB1 as setLB1 does, keeping which folder rows are open, the selected row and the first
    // row in view wherever those rows are still there. Unless `always`, a list that is already empty
    // for want of anything to list stays so without a second message.
    void ReloadLB1(bool always);
    // The same, told what changed in the folders followed: where the changes name the entries that
    // changed, only those are looked at again.
    void ReloadLB1(bool always, const fw::FolderChanges& changes);
    // Shows the message that a change in the folders raised while the palette was hidden, if it
    // still holds; nothing when none waits.
    void TellWaitingMessage();
    // Row actions (Window1RowActions.cpp): LB1's contextual menu, its items told apart by these ids.
    enum class RowAction { Run = 1, SetShortcut, ShowInFileManager, OpenInEditor, CopyPath, Reload };
    std::vector<fw::MenuChoice> LB1_ConstructContextualMenu(int row);
    void LB1_ContextualMenuAction(int row, int action);
    void LB1_ContextualMenuAction(int row, RowAction action) {
        LB1_ContextualMenuAction(row, static_cast<int>(action));
    }

    // --- keyboard shortcuts of scripts ---
    // Whether a row names a script that can have a shortcut: not a blank row, not a folder row.
    bool RowTakesShortcut(std::int32_t row);
    // Lets the user set, replace or remove the shortcut of the row's script in a dialog; the row's
    // context menu calls it. Nothing for a row that takes no shortcut.
    void SetShortcutForRow(std::int32_t row);
    // The front application changed: the shortcuts are taken while the host or the palette is in
    // front (`hostOrPaletteInFront`), and left to the other applications otherwise.
    void KeysFollowFront(bool hostOrPaletteInFront);
    // A shortcut was pressed: its script runs as a double-click on its row would run it.
    void ShortcutPressed(const std::string& keys);
    // The keys shown at a row's right edge (portable text); empty for none.
    std::string RowShortcut(std::int32_t row);

    // --- scripts run in the hosts (Window1Hosts.cpp) ---
    // Runs the file in `host` once the runs asked of that host before it have ended, in the order
    // asked; another host's runs do not hold it up.
    void RunInHost(bridge::Host& host, const fw::FolderItem& item, const std::string& name);
    // A run still going after this long (ms) can be stopped from the palette.
    int LongRunMs = 30000;

private:
    fw::MenuItemRef MenuItemNamed(const char* name);

    // --- following the script folder ---
    // Brings LB1 in line with `listing`, the folder's listing now, by replacing only the top-level
    // rows whose entries changed. False, with nothing changed in the list, when that is not the way:
    // an empty list, nothing to list now, or so much changed that a fill is cheaper.
    bool UpdateLB1(const std::string& listing);
    // The same from the changes the watcher saw, reading only the entries they name: false, with
    // nothing changed, when they do not tell enough.
    bool UpdateLB1(const fw::FolderChanges& changes);
    // Scans the script folder for its listing, following the folder and the listed folders from
    // before the scan on.
    std::string ScanScriptFolder();
    // Reads the folder again and brings LB1 in line with it, replacing what changed, or all of it.
    void ReadLB1Again();
    // setLB1's rows from a listing made already, into an empty LB1; the message when it is empty.
    void FillLB1(const std::string& listing);
    // Watches the script folder's entries `names` that are folders now, and no longer those that
    // are not.
    void FollowEntries(const std::set<std::string>& names);
    // Says on standard error why folders cannot be followed: each kind of trouble once, not once per
    // folder or per rebuild.
    void SayWatchFailures(const std::vector<fw::FolderWatcher::Failure>& failed);
    // Removes top-level row `top`, closing it first; the name of a folder row that was open goes to
    // `open`. Inserts the row of a listing entry (without its end marker) as top-level row `top`.
    void RemoveTopRow(int top, std::multiset<std::string>& open);
    void InsertTopRow(int top, std::string_view entry);
    // Opens again the top-level folder rows [firstTop, endTop) named in `names`, one per name given.
    void ReopenFolders(int firstTop, int endTop, std::multiset<std::string>& names);

    // What the row stands for; nothing for a row that does not exist.
    std::optional<ScriptRow> RowAt(std::int32_t row) const;
    void LoadShortcuts();
    // Holds the keys the script folder's shortcuts need while the front is ours, none otherwise;
    // returns those that could not be taken.
    std::vector<fw::KeyGrabFailure> UpdateKeyGrabs();

    // --- runs in the hosts ---
    struct HostRun {
        bridge::ScriptFile script;
        std::chrono::steady_clock::time_point asked; // when the double-click (or key) asked for it
    };
    // One host's runs: the one in flight, those waiting their turn, and the offer to stop a long one.
    struct HostRuns {
        std::optional<HostRun> run;
        std::deque<HostRun> waiting;
        std::unique_ptr<fw::Timer> longRun;
        std::function<void()> closeStopBox;
    };
    // Makes the first-start folder, with its examples, when it is the script folder and is missing;
    // one that cannot be made leaves the palette without a script folder.
    void MakeFirstStartFolder();
    void StartNextRun(bridge::Host& host);
    void RunEnded(bridge::Host& host, const bridge::RunOutcome& outcome);
    void AskToStopRun(bridge::Host& host);
    // Tells the user how a run in `host` ended, where there is something to tell, and how many runs
    // that waited for it were dropped with it.
    void TellRunOutcome(bridge::Host& host, const std::string& name, const bridge::RunOutcome& outcome,
                        std::size_t dropped);
    // A message about a run in `host`: as my_msgbox, but the host that ran it comes forward after.
    void HostMsgBox(bridge::Host& host, const std::string& text);
    // The host comes forward; one that is not running is to be started, which the user is told.
    void BringForward(bridge::Host& host);

    PaletteHome& m_home;
    std::map<bridge::Host*, HostRuns> m_runs;
    std::shared_ptr<int> m_lifetime =
        std::make_shared<int>(0);   // what a run's end finds gone with the palette
    bool m_frontIsOurs = false;     // as the watcher last saw it
    bool m_byFolderChange = false;  // the list is rebuilt for a change in the folders, not for the user
    std::string m_waitingMessage;   // raised by a change in the folders while the palette was hidden
    bool m_rowsAreEntries = false;  // each top-level row is one entry of the folder, by its name
    bool m_editingShortcut = false; // the shortcut dialog records keys, so none are held
    std::vector<std::string> m_heldKeys;
    std::set<std::string> m_reportedGrabFailures;
    std::set<std::string> m_watchTroubleSaid; // the kinds of watch failure said on standard error
};

} // namespace korvane
