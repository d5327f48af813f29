// The host the program began with, reached through the five helper scripts: AppleScript files
// ("scpt") go to it through goas, JavaScript files ("jsx", "js") through gojs, and applications
// ("app") are launched. Its runs hold the palette up until they end, as the helper scripts do.
#pragma once

#include "bridge/Bridge.h"
#include "bridge/Hosts.h"

#include <memory>

namespace korvane::bridge {

// The host's name, as its window class and the front application's answer give it.
inline constexpr std::string_view kHelperScriptsHostName = "Illustrator";

std::unique_ptr<Host> MakeHelperScriptsHost(Bridge& bridge);

} // namespace korvane::bridge
