// The application's one menu bar: File with Quit, Edit with the standard editing commands.
#pragma once

#include "framework/Menu.h"

#include <memory>

namespace korvane {

class MenuBar1 : public fw::MenuBar {
public:
    // The runtime's menu bar, made on the first call.
    static std::shared_ptr<MenuBar1> Accessor();

    void Constructor();
    void Untitled0(); // the File menu
    void Untitled1(); // the Edit menu
};

} // namespace korvane
