// MakeListing.
#include "palette/ScriptTree.h"

#include "framework/LargeBlocks.h"

namespace korvane {

std::string MakeListing(fw::FolderItem& folder, std::vector<std::string>* folders) {
    // Names and kinds come straight from each folder's reading; no item is made per entry.
    std::string listing;
    const fw::FolderEntries entries = folder.Entries();
    int count = entries.Count();
    // Room for the top level's names and markers; the folders' child lists grow it.
    fw::ReserveLarge(listing, entries.NameBytes() +
                                  static_cast<std::size_t>(count) * std::string_view(kEntryEnd).size());
    for (int i = 1; i <= count; ++i) {
        std::string_view name = entries.Name(i); // the display name is the name
        if (name.empty() || name[0] == '.')
            continue; // hidden
        listing += name;
        if (entries.Directory(i)) {
            const fw::FolderEntries inside(entries.PathOf(i));
            if (folders != nullptr && inside.Readable())
                folders->push_back(inside.Path());
            int n = inside.Count();
            listing += kChildrenStart;
            for (int j = 1; j <= n; ++j) {
                listing += inside.Name(j);
                listing += kChildEnd;
            }
        }
        listing += kEntryEnd;
    }
    return listing;
}

} // namespace korvane
