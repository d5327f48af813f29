// MenuBar1: built once, item by item, in the order the menus show them.
#include "palette/menus/MenuBar1.h"

#include "palette/Messages.h"
#include "palette/PaletteHome.h"

namespace korvane {
namespace {

// One row: the item is made, named, enabled automatically, given its text and (separators aside)
// its shortcut, then appended to `place`.
void AddItem(fw::MenuItem& place, fw::MenuItemRef item, const char* name, const char* text,
             const char* shortcut) {
    item->Name = name;
    item->AutoEnable = true;
    item->Text = text;
    if (shortcut != nullptr)
        item->KeyboardShortcut = shortcut;
    place.Append(std::move(item));
}

} // namespace

std::shared_ptr<MenuBar1> MenuBar1::Accessor() {
    PaletteHome& home = PaletteHome::Current();
    if (!home.menuBar) {
        home.menuBar = std::make_shared<MenuBar1>();
        home.menuBar->Constructor();
    }
    return home.menuBar;
}

void MenuBar1::Constructor() {
    Untitled0();
    Untitled1();
}

void MenuBar1::Untitled0() {
    AddItem(*this, std::make_shared<fw::MenuItem>(), "FileMenu", messages::kFileMenu, "");
    AddItem(fw::Need(Child("FileMenu")), std::make_shared<fw::QuitMenuItem>(), "FileQuit", messages::kFileQuit, "Cmd+Q");
}

void MenuBar1::Untitled1() {
    AddItem(*this, std::make_shared<fw::MenuItem>(), "EditMenu", messages::kEditMenu, "");
    struct Row {
        const char* name;
        const char* text;
        const char* shortcut; // nullptr: never set
    };
    // clang-format off
    static constexpr Row rows[] = {
        {"EditUndo",      messages::kEditUndo,      "Cmd+Z"},
        {"UntitledMenu1", "-",                      nullptr},
        {"EditCut",       messages::kEditCut,       "Cmd+X"},
        {"EditCopy",      messages::kEditCopy,      "Cmd+C"},
        {"EditPaste",     messages::kEditPaste,     "Cmd+V"},
        {"EditClear",     messages::kEditClear,     ""},
        {"UntitledMenu0", "-",                      nullptr},
        {"EditSelectAll", messages::kEditSelectAll, "Cmd+A"},
    };
    // clang-format on
    for (const Row& row : rows)
        AddItem(fw::Need(Child("EditMenu")), std::make_shared<fw::MenuItem>(), row.name, row.text,
                row.shortcut);
}

} // namespace korvane
