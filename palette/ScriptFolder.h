// The script folder as the palette knows it: which folder it is, the listing a scan of it makes, and
// which file each row of the list stands for. Plain code: it reads the list's row store and the file
// system, and knows nothing of the toolkit or the window.
#pragma once

#include "framework/FolderEvents.h"
#include "framework/FolderItem.h"
#include "framework/ListboxRows.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

inline constexpr const char* kEntryEnd = "</>";      // ends every top-level entry
inline constexpr const char* kChildrenStart = "<@>"; // a folder's name ends, its child list begins
inline constexpr const char* kChildEnd = "<>";       // ends each name in a child list

// Scans `folder`: top-level entries that are visible and whose name does not begin with "."; inside
// each such folder, every entry. Names go in as they are, nothing escaped. The absolute paths of the
// listed folders that could be read go to `folders` when it is given; `markersInNames`, when given,
// is set when a top-level name holds an entry marker, so that its entry makes other rows than one.
std::string MakeListing(fw::FolderItem& folder, std::vector<std::string>* folders = nullptr,
                        bool* markersInNames = nullptr);

// True when a top-level entry of this name would not make exactly one row of that name.
bool NameHoldsEntryMarker(std::string_view name);

// A listing entry's two parts: the name, and a folder's child list (empty for anything else).
std::pair<std::string_view, std::string_view> SplitEntry(std::string_view entry);

// What a row of the list stands for, read from the row store's own structure.
struct ScriptRow {
    enum class Kind {
        Blank,  // no name: the end of the top level, or of an opened folder's rows
        Folder, // a top-level row that opens
        Entry,  // a top-level row that does not open, or a row inside an opened folder
    };
    Kind kind = Kind::Blank;
    std::string_view name;   // column 0, as shown
    std::string_view folder; // for a row inside an opened folder, that folder's name; else empty
    bool inFolder = false;

    // The row's script as the shortcuts file names it: "name", or "folder/name" inside a folder;
    // empty for a blank or folder row.
    std::string RelativePath() const;
};

// A row named by what it shows, so that it can be found again after the rows have changed: its
// top-level row's name and which of the top-level rows of that name it is, and for a row inside an
// opened folder, its name and which of that folder's rows of that name it is.
struct RowKey {
    std::string top;
    int topOccurrence = 0;
    bool inFolder = false;
    std::string name;
    int occurrence = 0;
    bool operator==(const RowKey&) const = default;
};

// Where the rows and a new listing differ: the top-level rows [first, first + removed) give way to
// the listing's entries [first, first + added); the rows before and after stay as they are.
struct ListingChange {
    int first = 0;
    int removed = 0;
    int added = 0;
    std::vector<std::string_view> entries; // every entry of the new listing, its last (empty) one included
};

class ScriptFolder {
public:
    // The current script folder; nil until one is set.
    fw::FolderItemRef folder;

    // The row at flat index `row` of `rows`; nothing for a row that does not exist.
    static std::optional<ScriptRow> RowAt(const fw::ListboxRows& rows, int row);

    // The item named `name`, in the script folder (`inFolder` empty) or in its folder `inFolder`, as
    // a double-click looks it up: NilObjectException without a script folder, or when the folder step
    // gives nil; a nil last step is handed back as it is.
    fw::FolderItemRef Lookup(std::string_view inFolder, std::string_view name) const;
    // The item a row names, as Lookup finds it; nil where Lookup gives nil or raises, and for a blank
    // row.
    fw::FolderItemRef ItemOf(const ScriptRow& row) const;
    // A stored shortcut's script, "name" or "folder/name", split into Lookup's two parts.
    static std::pair<std::string_view, std::string_view> SplitRelativePath(std::string_view relative);

    // The key of a row, and the row of a key (-1 when the rows have no such row).
    static std::optional<RowKey> KeyOf(const fw::ListboxRows& rows, int row);
    static int RowOf(const fw::ListboxRows& rows, const std::optional<RowKey>& key);

    // True when top-level row `top` is the row a fill makes of listing entry `entry`.
    static bool RowIsEntry(const fw::ListboxRows& rows, int top, std::string_view entry);
    // Compares `listing` with the top-level rows it would make: what differs, as one run of rows.
    static ListingChange Compare(const fw::ListboxRows& rows, std::string_view listing);

    // The script folder's entries that `changes` touched: those that came, went or changed, and the
    // folders among them whose own entries changed. Nothing when the changes do not say which (the
    // system lost count, the script folder itself changed, something outside it), when a name holds
    // an entry marker, or when more than `most` are named: then the folder is to be read as a whole.
    std::optional<std::set<std::string>> EntriesTouched(const fw::FolderChanges& changes,
                                                        std::size_t most) const;
    // The entry a scan would make now for the script folder's entry `name`, without its end marker:
    // the name, and for a folder with entries "<@>" and its child list; nothing when a scan would not
    // list it (gone, or hidden).
    std::optional<std::string> EntryNow(std::string_view name) const;
    // The top-level row of that name, or where one would go: the rows of a scan are in the folder's
    // order (fw::ListedBefore). The blank row that ends the top level is not looked at.
    static int TopFor(const fw::ListboxRows& rows, std::string_view name);
};

} // namespace korvane
