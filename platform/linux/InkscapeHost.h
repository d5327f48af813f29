// Inkscape as a host: a Python file runs as an Inkscape effect on the current document, through
// Korvane's runner extension, activated over the session bus.
//
// The runner (data/inkscape: korvane_run.inx and korvane_run.py, carried inside the program) is put
// in the user's Inkscape extensions folder when Korvane starts, beside a pointer file naming the
// palette's private runtime folder. A run leaves a request there (a token, the palette's process id,
// the script's path), activates the runner's action "io.github.korvane.run.noprefs" on the running
// Inkscape (org.inkscape.Inkscape, org.gtk.Actions), and reads the result the runner left there once
// the activation has returned: Inkscape answers it when the effect has ended and its one undo step is
// made. The path travels in the file as bytes, never as code.
#pragma once

#include "bridge/Hosts.h"

#include <memory>
#include <string>

namespace korvane::bridge {

std::unique_ptr<Host> MakeInkscapeHost();

// Where Inkscape looks for the user's extensions: $XDG_CONFIG_HOME/inkscape/extensions, else
// ~/.config/inkscape/extensions; empty when there is no home.
std::string InkscapeExtensionsFolder();

inline constexpr const char* kInkscapeBusName = "org.inkscape.Inkscape";
inline constexpr const char* kInkscapeObject = "/org/inkscape/Inkscape";
// The runner of the palette whose private folder is `folder`: its files in the extensions folder and
// its action. Each private folder has a runner of its own, so that two palettes of one user (one
// started without XDG_RUNTIME_DIR, say) never run each other's requests; the one in
// $XDG_RUNTIME_DIR/korvane, where a palette's folder normally is, keeps the plain names.
struct RunnerNames {
    std::string inx;     // "korvane_run.inx", "korvane_run-1a2b3c4d.inx"
    std::string pointer; // the file naming the folder: "korvane_run.folder", …
    std::string id;      // the extension's id: "io.github.korvane.run", …
    std::string action;  // what the palette activates: the id followed by ".noprefs"
};
RunnerNames RunnerNamesFor(const std::string& folder);
// The runner's description for those names, from the one that comes with the program.
std::string RunnerInx(const RunnerNames& names);

} // namespace korvane::bridge
