// MakeListing.
#include "palette/ScriptTree.h"

#include "framework/Text.h"

namespace korvane {

std::string MakeListing(fw::FolderItem& folder) {
    std::string listing;
    int count = folder.Count();
    for (int i = 1; i <= count; ++i) {
        fw::FolderItemRef item = folder.Item(i);
        if (!item || !item->Visible() || fw::LeftB(item->Name(), 1) == ".")
            continue;
        listing += item->DisplayName();
        if (item->Directory()) {
            int n = item->Count();
            listing += kChildrenStart;
            for (int j = 1; j <= n; ++j) {
                if (fw::FolderItemRef child = item->Item(j)) {
                    listing += child->DisplayName();
                    listing += kChildEnd;
                }
            }
        }
        listing += kEntryEnd;
    }
    return listing;
}

} // namespace korvane
