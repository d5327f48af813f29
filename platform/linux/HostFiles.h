// The small files the palette and a host pass each other in the palette's private runtime folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace korvane::bridge {

// The whole of a small regular file of the user's, read without following a link; when it is longer
// than `most`, its last `most` bytes. Nothing when it is not there or not such a file.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t most);

// Replaces `path` with `text` in one step (a new file renamed over it), unless it holds that already.
bool ReplaceFile(const std::string& path, std::string_view text, std::string* why);

// The last `lines` lines of what a failed script said, for a message box.
std::string LastLines(std::string_view text, int lines);

// When process `pid` started, in clock ticks since the system booted, as /proc/<pid>/stat has it:
// with its number, what names one process for good. Nothing for a process that is not there.
std::optional<unsigned long long> ProcessStartTime(pid_t pid);

// Ends the process `pid` that started at `started`, and the process group it leads, with SIGKILL; a
// number that names another process now (the one meant ended, its number taken again) ends nothing.
// The process is held through a pidfd while it is checked, so that the check and the end are of one
// process. False when no such process runs.
bool EndProcessAndGroup(pid_t pid, unsigned long long started);

} // namespace korvane::bridge
