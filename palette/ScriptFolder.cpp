// The script folder: the listing, rows to files, and keys of rows.
#include "palette/ScriptFolder.h"

#include "framework/LargeBlocks.h"
#include "framework/Runtime.h"
#include "framework/Text.h"

#include <sys/stat.h>

namespace korvane {

// A top-level name holding either marker would be cut apart when the listing is split, so its
// entry would not give one row of that name.
bool NameHoldsEntryMarker(std::string_view name) {
    return name.find(kEntryEnd) != std::string_view::npos ||
           name.find(kChildrenStart) != std::string_view::npos;
}

std::string MakeListing(fw::FolderItem& folder, std::vector<std::string>* folders, bool* markersInNames) {
    // Cleared first, so that only this scan's names can set it.
    if (markersInNames != nullptr)
        *markersInNames = false;
    // Names and kinds come straight from each folder's reading; no item is made per entry.
    std::string listing;
    const fw::FolderEntries entries = folder.Entries();
    int count = entries.Count();
    // Room for the top level's names and markers; the folders' child lists grow it.
    fw::ReserveLarge(listing, entries.NameBytes() +
                                  static_cast<std::size_t>(count) * std::string_view(kEntryEnd).size());
    // Entries are counted from 1.
    for (int i = 1; i <= count; ++i) {
        std::string_view name = entries.Name(i); // the display name is the name
        if (name.empty() || name[0] == '.')
            continue; // hidden
        // Only top-level names are checked; child names are not.
        if (markersInNames != nullptr && NameHoldsEntryMarker(name))
            *markersInNames = true;
        listing += name;
        // A folder "tools" holding "a" and "b" adds "tools<@>a<>b<>" before the end marker; its
        // child names are not filtered for hidden ones.
        if (entries.Directory(i)) {
            const fw::FolderEntries inside(entries.PathOf(i));
            // An unreadable folder is left out of `folders` but still gets "<@>" in the listing.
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

// "tools<@>a<>b<>" splits into "tools" and "a<>b<>".
std::pair<std::string_view, std::string_view> SplitEntry(std::string_view entry) {
    return {fw::NthFieldView(entry, kChildrenStart, 1), fw::NthFieldView(entry, kChildrenStart, 2)};
}

// "a.jsx" inside "tools" gives "tools/a.jsx"; a top-level "a.jsx" gives "a.jsx".
std::string ScriptRow::RelativePath() const {
    if (kind != Kind::Entry)
        return {};
    if (!inFolder)
        return std::string(name);
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

// `place.child` is negative for a top-level row; a child row reads its folder's name from that
// folder's own row.
std::optional<ScriptRow> ScriptFolder::RowAt(const fw::ListboxRows& rows, int row) {
    if (!rows.Valid(row))
        return std::nullopt;
    const fw::ListboxRows::Place place = rows.Locate(row);
    ScriptRow script;
    script.name = rows.CellAt(place, 0);
    script.inFolder = place.child >= 0;
    if (script.inFolder)
        script.folder = rows.CellAt({place.top, -1}, 0);
    // Blank is decided first, so an empty name is never a folder; a child row is an Entry even
    // when it names a folder.
    if (script.name.empty())
        script.kind = ScriptRow::Kind::Blank;
    else if (!script.inFolder && rows.TopIsFolder(place.top))
        script.kind = ScriptRow::Kind::Folder;
    else
        script.kind = ScriptRow::Kind::Entry;
    return script;
}

fw::FolderItemRef ScriptFolder::Lookup(std::string_view inFolder, std::string_view name) const {
    // Throws when there is no script folder, and inside a folder when that folder's step is nil.
    fw::FolderItem& scripts = fw::Need(folder);
    if (inFolder.empty())
        return scripts.Child(std::string(name));
    return fw::Need(scripts.Child(std::string(inFolder))).Child(std::string(name));
}

// Lookup's walk without its throws: a missing script folder or folder step gives nil.
fw::FolderItemRef ScriptFolder::ItemOf(const ScriptRow& row) const {
    if (row.kind == ScriptRow::Kind::Blank || !folder)
        return nullptr;
    if (!row.inFolder)
        return folder->Child(std::string(row.name));
    fw::FolderItemRef parent = folder->Child(std::string(row.folder));
    return parent ? parent->Child(std::string(row.name)) : nullptr;
}

// Split at the first slash: "tools/a.jsx" gives ("tools", "a.jsx"), "a.jsx" gives ("", "a.jsx").
std::pair<std::string_view, std::string_view> ScriptFolder::SplitRelativePath(std::string_view relative) {
    std::string_view::size_type slash = relative.find('/');
    if (slash == std::string_view::npos)
        return {{}, relative};
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

namespace {

// Which of the top-level rows before `top` have its name: its occurrence among them.
int TopOccurrence(const fw::ListboxRows& rows, int top) {
    // Tops "a", "b", "a" with `top` 2 give 1.
    std::string_view name = rows.CellAt({top, -1}, 0);
    int occurrence = 0;
    for (int t = 0; t < top; ++t)
        occurrence += rows.CellAt({t, -1}, 0) == name ? 1 : 0;
    return occurrence;
}

} // namespace

// A top-level row's key keeps `inFolder` false, an empty name and occurrence 0; a child row counts
// the same-named children before it in that folder.
std::optional<RowKey> ScriptFolder::KeyOf(const fw::ListboxRows& rows, int row) {
    if (!rows.Valid(row))
        return std::nullopt;
    const fw::ListboxRows::Place place = rows.Locate(row);
    RowKey key;
    key.top = rows.CellAt({place.top, -1}, 0);
    key.topOccurrence = TopOccurrence(rows, place.top);
    if (place.child < 0)
        return key;
    key.inFolder = true;
    key.name = rows.CellAt(place, 0);
    for (int c = 0; c < place.child; ++c)
        key.occurrence += rows.CellAt({place.top, c}, 0) == key.name ? 1 : 0;
    return key;
}

// `seen` grows only on a name match, so the search stops at the `topOccurrence`-th top row of that
// name; a child row's flat index lies just past its folder's row.
int ScriptFolder::RowOf(const fw::ListboxRows& rows, const std::optional<RowKey>& key) {
    if (!key)
        return -1;
    int top = -1;
    for (int t = 0, seen = 0; t < rows.TopCount(); ++t) {
        if (rows.CellAt({t, -1}, 0) == key->top && seen++ == key->topOccurrence) {
            top = t;
            break;
        }
    }
    if (top < 0)
        return -1;
    if (!key->inFolder)
        return rows.RowOf(top);
    for (int c = 0, seen = 0; c < rows.FlatChildren(top); ++c) {
        if (rows.CellAt({top, c}, 0) == key->name && seen++ == key->occurrence)
            return rows.RowOf(top) + 1 + c;
    }
    return -1;
}

// Holds when the folder state matches whether the entry has a child list and both the name and
// column 1's child list text are equal.
bool ScriptFolder::RowIsEntry(const fw::ListboxRows& rows, int top, std::string_view entry) {
    auto [name, children] = SplitEntry(entry);
    return rows.TopIsFolder(top) == !children.empty() && rows.CellAt({top, -1}, 0) == name &&
           rows.CellAt({top, -1}, 1) == children;
}

// A common run at the front, then one at the back that may not reach into it. Rows a, b, c, blank
// against entries a, c, "" give first 1, removed 1, added 0; rows a, a against a, a, a give first
// 2, removed 0, added 1.
ListingChange ScriptFolder::Compare(const fw::ListboxRows& rows, std::string_view listing) {
    ListingChange change;
    change.entries = fw::SplitFields(listing, kEntryEnd);
    const int tops = rows.TopCount();
    const int entries = static_cast<int>(change.entries.size());
    auto same = [&](int top, int entry) {
        return RowIsEntry(rows, top, change.entries[static_cast<std::size_t>(entry)]);
    };
    int before = 0;
    while (before < tops && before < entries && same(before, before))
        ++before;
    int after = 0;
    while (after < tops - before && after < entries - before && same(tops - 1 - after, entries - 1 - after))
        ++after;
    change.first = before;
    change.removed = tops - before - after;
    change.added = entries - before - after;
    return change;
}

// With root "/s": "/s" with a name gives that name, "/s/tools" gives "tools", while "/s/tools/x",
// "/s2/x" or "/s" without a name give nothing.
std::optional<std::set<std::string>> ScriptFolder::EntriesTouched(const fw::FolderChanges& changes,
                                                                  std::size_t most) const {
    if (!changes.complete || !folder)
        return std::nullopt;
    const std::string root = folder->AbsolutePath();
    std::set<std::string> names;
    for (const fw::FolderChange& change : changes.entries) {
        std::string_view at = change.folder;
        if (at == root && !change.name.empty()) {
            names.insert(change.name);
            continue;
        }
        // An entry of a listed folder: that folder's own entry changed.
        const bool inListedFolder = at.size() > root.size() + 1 && at.starts_with(root) &&
                                    at[root.size()] == '/' &&
                                    at.find('/', root.size() + 1) == std::string_view::npos;
        if (!inListedFolder)
            return std::nullopt;
        names.emplace(at.substr(root.size() + 1));
    }
    // Names are limited only after all changes are read, so duplicates count once.
    if (names.size() > most)
        return std::nullopt;
    for (const std::string& name : names) {
        if (NameHoldsEntryMarker(name))
            return std::nullopt;
    }
    return names;
}

// Empty and dot-leading names are left out, matching MakeListing's filter.
std::optional<std::string> ScriptFolder::EntryNow(std::string_view name) const {
    if (!folder || name.empty() || name[0] == '.')
        return std::nullopt;
    fw::FolderItemRef item = folder->Child(name);
    // lstat does not follow a link, so a link whose target is gone is still listed.
    struct stat st {};
    if (!item || ::lstat(item->AbsolutePath().c_str(), &st) != 0)
        return std::nullopt; // gone (a link that leads nowhere is still an entry)
    std::string entry(name);
    if (!item->Directory())
        return entry;
    const fw::FolderEntries inside(item->AbsolutePath());
    entry += kChildrenStart;
    for (int j = 1; j <= inside.Count(); ++j) {
        entry += inside.Name(j);
        entry += kChildEnd;
    }
    return entry;
}

// A lower bound over the top rows before the blank one; a name after them all gets the blank row's
// index. With tops "a", "c", blank and "b" listed after "a" and before "c", it gives 1.
int ScriptFolder::TopFor(const fw::ListboxRows& rows, std::string_view name) {
    int low = 0, high = rows.TopCount() - 1; // the last is the blank row
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (fw::ListedBefore(rows.CellAt({middle, -1}, 0), name))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace korvane
