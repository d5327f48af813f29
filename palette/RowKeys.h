// Rows of LB1 named by what they show rather than by their index, so that a row can be found again
// after the list has been rebuilt.
#pragma once

#include "framework/Controls.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A row as the user knows it: its name, the folder row it lies under (top: none), and which of the
// rows alike it is, counted from 0 down the list.
struct RowKey {
    std::string name;
    std::string parent;
    bool top = true;
    int occurrence = 0;
    bool operator==(const RowKey&) const = default;
};

// The key of every row, read as the tree is built: an open folder row is followed by one child row
// per field of its child list.
std::vector<RowKey> KeysOf(const fw::Listbox& list);

// The row with that key; -1 for none (or no key).
int RowOf(const std::vector<RowKey>& keys, const std::optional<RowKey>& key);

} // namespace korvane
