// The small files the palette and a host pass each other in the palette's private runtime folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::bridge {

// The whole of a small regular file of the user's, read without following a link; when it is longer
// than `most`, its last `most` bytes. Nothing when it is not there or not such a file.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t most);

// Replaces `path` with `text` in one step (a new file renamed over it), unless it holds that already.
bool ReplaceFile(const std::string& path, std::string_view text, std::string* why);

// The last `lines` lines of what a failed script said, for a message box.
std::string LastLines(std::string_view text, int lines);

} // namespace korvane::bridge
