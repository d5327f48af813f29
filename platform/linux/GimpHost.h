// GIMP as a host: a Script-Fu (Scheme) file runs on the image the user sees, sent over the session
// bus to the running GIMP's batch interface (org.gimp.GIMP.UI, BatchRun with Script-Fu's evaluator).
// Nothing listens on a port and nothing is installed in GIMP.
//
// GIMP only says that it has queued a batch command, so the command itself tells the palette how the
// run went: it sends everything Script-Fu says (the script's own output and, when it fails, the
// error) to a file in the palette's private runtime folder, and ends that file with a line of its own
// when the script has ended well. The file is closed when the run has ended, however it ended (the
// evaluator's process ends too), and the palette hears of the close from inotify.
//
// Before the script is loaded, `korvane-image` is the image of GIMP's topmost image window (its id
// is in the window's title) and `korvane-drawable` that image's active drawable; -1 when there is
// no such image. The script is loaded through a link of the palette's own in the private folder, so
// that its path never goes into the command; a path that is not plain travels as a list of character
// codes, never as Scheme text.
#pragma once

#include "bridge/Hosts.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::bridge {

inline constexpr const char* kGimpBusName = "org.gimp.GIMP.UI";
inline constexpr const char* kGimpObject = "/org/gimp/GIMP/UI";
inline constexpr const char* kGimpInterface = "org.gimp.GIMP.UI";

std::unique_ptr<Host> MakeGimpHost();

// The id of the image an image window of GIMP shows, from its title in GIMP's title format
// ("[name] (imported)-2.0 (RGB color 8-bit …) 48x40 – GIMP": image 2, view 0); nothing for a title
// without one.
std::optional<int> GimpImageOfTitle(std::string_view title);

// The Script-Fu text of one run: `script` loaded with korvane-image and korvane-drawable defined,
// everything said written to `output`, which begins with the line `token` and ends with the line
// "end <token>" when the script ended well. Nothing when `go` (a file the palette made for this
// run) is gone by the time GIMP comes to the run. A path of letters, digits, spaces and "/._-" goes
// in as a string, any other as character codes. Nothing at all when a path is not UTF-8.
std::optional<std::string> GimpRunCommand(std::string_view script, std::string_view output,
                                          std::string_view go, std::string_view token, int image);

} // namespace korvane::bridge
