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

// Makes the process fit to run; main() calls it first, before anything opens a file or starts a
// thread. Descriptors 0, 1 and 2 are open afterwards (on /dev/null where they were closed), so that no
// file or connection opened later takes the place of standard error and receives its lines; and the
// quit signals are caught (and let through, should the starting program have blocked them), so that a
// quit asked for while the program starts waits for the palette's Close rather than ending the process.
void PrepareProcess();

// Chooses the toolkit's display platform before the application object is made (on Linux: X11, also
// under Wayland through XWayland, unless the user chose one) and checks that it can be reached. The
// empty text when it can; else why not, in one line.
std::string PrepareToolkit();

} // namespace fw

namespace korvane::bridge {

// The platform's own answers to the helper scripts, for the program that `runtime` runs (its
// windows are the ones brought to the front).
std::unique_ptr<Service> MakePlatformService(fw::Runtime& runtime);

// The hosts this platform reaches other than through the helper scripts: on Linux, Inkscape and GIMP.
// A new host is one more line here.
std::vector<std::unique_ptr<Host>> MakeNativeHosts();

} // namespace korvane::bridge
