// The palette: one floating window listing the script folder as a two-level tree, with a button to
// choose another folder and a timer that shows the palette only while the host or the palette is in
// front.
#pragma once

#include "bridge/Bridge.h"
#include "framework/Controls.h"
#include "framework/FolderItem.h"
#include "framework/FolderWatcher.h"
#include "framework/Menu.h"
#include "framework/Window.h"

#include <cstdint>
#include <memory>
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

class Window1 : public fw::Window {
public:
    // The Window1 accessor: the open palette, or a new one, laid out and opened, which the runtime
    // keeps. Called from inside the palette's own Open it yields that palette. Once quitting has
    // begun no palette is made: the last one (closed) answers, or NilObjectException when none was.
    static Window1& Accessor();

    Window1();
    ~Window1() override;

    fw::FolderItemRef gMyPref;
    fw::FolderItemRef gMyScriptFolder;
    std::string gAiver;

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
    // Tells the user, through my_msgbox, that the script `name` was not run and why, where the bridge
    // could tell; says nothing for a script that ran.
    void TellNotRun(const std::string& name, const bridge::Outcome& outcome);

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

    // Row actions (Window1RowActions.cpp): LB1's contextual menu.
    std::vector<std::string> LB1_ConstructContextualMenu(int row);
    void LB1_ContextualMenuAction(int row, const std::string& text);

private:
    fw::MenuItemRef MenuItemNamed(const char* name);
};

} // namespace korvane
