// Menu item lookups.
#include "framework/Menu.h"

namespace fw {

MenuItemRef MenuItem::Item(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

MenuItemRef MenuItem::Child(std::string_view name) const {
    // When names repeat, the first direct item with that name wins.
    for (const MenuItemRef& item : m_items) {
        if (item->Name == name)
            return item;
    }
    return nullptr;
}

MenuItemRef MenuItem::_Lookup(std::string_view name) const {
    for (const MenuItemRef& item : m_items) {
        if (item->Name == name)
            return item;
        // Searches this item's whole subtree before its next sibling, so a match deep under an
        // earlier item wins over a direct item further on.
        if (MenuItemRef found = item->_Lookup(name))
            return found;
    }
    return nullptr;
}

} // namespace fw
