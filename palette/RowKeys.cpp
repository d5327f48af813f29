// KeysOf and RowOf.
#include "palette/RowKeys.h"

#include "framework/Text.h"
#include "palette/ScriptTree.h"

#include <map>
#include <tuple>

namespace korvane {

// Keys follow the rows in order; `seen` counts earlier rows with the same name, parent and level,
// so two top rows "a" get occurrences 0 and 1. An open folder's children come from its child
// list's field count and are then skipped by `row += children`; `row + k < count` stops at the
// list's end.
std::vector<RowKey> KeysOf(const fw::Listbox& list) {
    std::vector<RowKey> keys;
    std::map<std::tuple<std::string, std::string, bool>, int> seen;
    auto add = [&](std::string name, const std::string& parent, bool top) {
        int occurrence = seen[{name, parent, top}]++;
        keys.push_back({std::move(name), parent, top, occurrence});
    };
    const int count = list.ListCount();
    for (int row = 0; row < count; ++row) {
        std::string name = list.Cell(row, 0);
        add(name, "", true);
        if (!list.Expanded(row))
            continue;
        int children = fw::CountFields(list.Cell(row, 1), kChildEnd);
        for (int k = 1; k <= children && row + k < count; ++k)
            add(list.Cell(row + k, 0), name, false);
        row += children;
    }
    return keys;
}

// A linear search for the first fully equal key.
int RowOf(const std::vector<RowKey>& keys, const std::optional<RowKey>& key) {
    if (!key)
        return -1;
    for (std::size_t row = 0; row < keys.size(); ++row) {
        if (keys[row] == *key)
            return static_cast<int>(row);
    }
    return -1;
}

} // namespace korvane
