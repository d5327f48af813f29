// Menus: a tree of items with names, texts and shortcuts. The toolkit's menu bar is built from it when
// a window takes the bar.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class MenuItem;
using MenuItemRef = std::shared_ptr<MenuItem>;

class MenuItem {
public:
    virtual ~MenuItem() = default;

    std::string Name;
    std::string Text; // "-" makes a separator
    // "Cmd+" and a key, e.g. "Cmd+Q"; Cmd is the platform's command key (Ctrl outside the Mac).
    std::string KeyboardShortcut;
    bool AutoEnable = false;

    void Append(MenuItemRef item) { m_items.push_back(std::move(item)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Item `index` counted from 0; nil outside the range.
    MenuItemRef Item(int index) const;
    // The direct item of that name; nil when there is none.
    MenuItemRef Child(std::string_view name) const;
    // The item of that name at any depth below this one; nil when there is none.
    MenuItemRef _Lookup(std::string_view name) const;

    bool IsSeparator() const { return Text == "-"; }
    virtual bool IsQuit() const { return false; }

private:
    std::vector<MenuItemRef> m_items;
};

// Choosing it runs the application's quit: every window closes, so each one's Close event runs.
class QuitMenuItem : public MenuItem {
public:
    bool IsQuit() const override { return true; }
};

class MenuBar : public MenuItem {};

} // namespace fw
