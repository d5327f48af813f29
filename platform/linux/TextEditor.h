// The desktop's text editor, found as the freedesktop specifications say: the default application for
// plain text (text/plain) in the mimeapps.list files, else an application that declares it and that
// no list has removed, and started from its desktop entry's Exec line. A script is opened there by its
// path, as a text; no program that would run it is ever asked, whatever the script's own type is
// associated with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fw::linuxplatform {

// The program and arguments that open `path` in the desktop's text editor; nullopt when no desktop
// entry for plain text can be used (none named, none installed, only ones that need a terminal, or
// only ones whose Exec line cannot take a file safely).
std::optional<std::vector<std::string>> TextEditorCommand(const std::string& path);

// What the field codes other than the file's stand for in one desktop entry.
struct DesktopEntryFacts {
    std::string name;     // %c: the entry's Name, in the user's language where it has one
    std::string icon;     // %i: "--icon" and this, when not empty
    std::string location; // %k: the entry file's path
};

// The arguments of a desktop entry's Exec value (as written in the file: its "\\", "\s", … escapes
// are undone first, then its quoting) with the field codes filled in for one file. %f and %F give
// the path, %u and %U its file URI, each only as a whole argument of its own outside quotes; %i, %c
// and %k give what `entry` holds; %% gives "%"; the deprecated %d %D %n %N %v %m give nothing. When
// the value names no file, the path is added at the end, as an argument of its own. nullopt for a
// value that cannot be used: an open quote, a code the rules do not know, a code inside quotes (the
// rules leave its meaning open: the path could become part of a shell's command text), the file's
// code inside a longer argument, more than one file code, or a code in the program's place.
std::optional<std::vector<std::string>> ExpandExec(const std::string& exec, const std::string& path,
                                                   const DesktopEntryFacts& entry = {});

} // namespace fw::linuxplatform
