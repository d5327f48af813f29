// The listing string: the script folder's top-level entries, and each listed folder's direct
// entries, as one text with markers. The palette's rows are made from its splits.
#pragma once

#include "framework/FolderItem.h"

#include <string>
#include <vector>

namespace korvane {

inline constexpr const char* kEntryEnd = "</>";      // ends every top-level entry
inline constexpr const char* kChildrenStart = "<@>"; // a folder's name ends, its child list begins
inline constexpr const char* kChildEnd = "<>";       // ends each name in a child list

// Scans `folder`: top-level entries that are visible and whose name does not begin with "."; inside
// each such folder, every entry. Names go in as they are, nothing escaped. The absolute paths of the
// listed folders that could be read go to `folders` when it is given.
std::string MakeListing(fw::FolderItem& folder, std::vector<std::string>* folders = nullptr);

} // namespace korvane
