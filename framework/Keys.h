// Key combinations as the program keeps them: texts in the toolkit's portable form ("Ctrl+Alt+J"),
// the same on every platform, so that a file written on one reads on another.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// The portable text of one key combination, in the toolkit's own spelling and order ("alt+ctrl+j"
// gives "Ctrl+Alt+J"); the empty text when `keys` is not exactly one combination of a known key, or
// when the toolkit's text of it would not read back as the same combination (a control character).
std::string CanonicalKeys(std::string_view keys);

// The text a menu shows for the combination on this platform; empty for what CanonicalKeys refuses.
std::string KeysForDisplay(std::string_view keys);

} // namespace fw
