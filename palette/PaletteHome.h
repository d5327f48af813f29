// What the palette is given to live in: the framework's runtime (windows, platform, quitting), the
// bridge to the host, the other hosts, and the places that keep the one palette and the one menu bar. The
// program's runtime is the palette's home; the palette knows it only as this.
#pragma once

#include "bridge/Bridge.h"
#include "bridge/Hosts.h"
#include "framework/Runtime.h"

#include <memory>

namespace korvane {

class MenuBar1;
class Window1;

class PaletteHome {
public:
    virtual ~PaletteHome() = default;

    virtual fw::Runtime& Framework() = 0;
    virtual bridge::Bridge& Bridge() = 0;
    // The hosts scripts run in, the helper scripts' host among them.
    virtual bridge::Hosts& Hosts() = 0;

    // The home of the runtime alive now, for the accessors, which have no palette to ask;
    // NilObjectException when there is none.
    static PaletteHome& Current() { return fw::Need(dynamic_cast<PaletteHome*>(fw::Runtime::Current())); }

    // The palette made last (Window1's accessor keeps it here), and the menu bar once made.
    Window1* palette = nullptr;
    std::shared_ptr<MenuBar1> menuBar;
};

} // namespace korvane
