// What the command line asks for before the palette starts: help, the version, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The answer to a command line. Without an exit status the palette starts; the toolkit's own options
// (-platform, -display, -style, …) are left in argv for the application object to take.
struct CommandLineOutcome {
    std::optional<int> exitStatus; // set: end now with this status, having printed the texts below
    std::string out;               // for standard output (help, version)
    std::string err;               // for standard error (a usage error, "korvane: " first)
};

// Exit statuses, as the shell's own tools use them.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 2;

// Reads `arguments` (the program's name first, each entry as the system handed it) without a display
// and without an application object. --help and --version answer with status 0 (help wins when both are
// given); an unknown option, a missing or unexpected option value, or any argument that is not an option
// is a usage error with status 2. An empty list starts the palette.
CommandLineOutcome ParseCommandLine(const std::vector<std::string>& arguments);

// ParseCommandLine on main()'s arguments, printing its texts; the exit status when the program should
// end now, nothing when the palette should start. argv is left as it was.
std::optional<int> HandleCommandLine(int argc, char** argv);

} // namespace korvane
