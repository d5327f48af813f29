// The desktop's text editor, found as the freedesktop specifications say: the default application for
// plain text (text/plain) in the mimeapps.list files, else an application that declares it, and
// started from its desktop entry's Exec line. A script is opened there by its path, as a text; no
// program that would run it is ever asked, whatever the script's own type is associated with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fw::linuxplatform {

// The program and arguments that open `path` in the desktop's text editor; nullopt when no desktop
// entry for plain text can be used (none named, none installed, or only ones that need a terminal).
std::optional<std::vector<std::string>> TextEditorCommand(const std::string& path);

// The arguments of a desktop entry's Exec value with its field codes filled in for one file: %f and
// %F give the path, %u and %U its file URI, %% a "%"; other codes are dropped. When the value names no
// file, the path is added at the end. nullopt for a value that cannot be read (an open quote).
std::optional<std::vector<std::string>> ExpandExec(const std::string& exec, const std::string& path);

} // namespace fw::linuxplatform
