// What the platform folder chosen at build time makes for the program: its Platform, the toolkit's
// display, and the bridge's own answers. Only the program's runtime (and tests of the real platform)
// ask for these; everything else is handed what it uses.
#pragma once

#include "bridge/Bridge.h"
#include "bridge/Hosts.h"
#include "framework/Platform.h"

#include <memory>
#include <string>
#include <vector>

namespace fw {

// The platform the program was built for.
std::unique_ptr<Platform> MakeNativePlatform();

// Chooses the toolkit's display platform before the application object is made (on Linux: X11, also
// under Wayland through XWayland, unless the user chose one) and checks that it can be reached. The
// empty text when it can; else why not, in one line.
std::string PrepareToolkit();

} // namespace fw

namespace korvane::bridge {

// The platform's own answers to the helper scripts, for the program that `runtime` runs (its
// windows are the ones brought to the front).
std::unique_ptr<Service> MakePlatformService(fw::Runtime& runtime);

// The hosts this platform reaches other than through the helper scripts: on Linux, Inkscape.
std::vector<std::unique_ptr<ScriptHost>> MakeNativeHosts();

} // namespace korvane::bridge
