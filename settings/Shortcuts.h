// The keyboard shortcuts of scripts: which key combination runs which script of which script folder,
// kept in a file of their own beside the settings file, one line per shortcut.
//
// A line is three fields separated by a tab: the key combination in the toolkit's portable text
// ("Ctrl+Alt+J"), the script folder's absolute path, and the script's path relative to that folder
// ("a.jsx", or "Tools/a.jsx" for a script inside one of its folders). Bytes a person could not read
// or that would break the line are escaped: "\t", "\n", "\r", "\\", and "\xHH" for other control
// bytes and for bytes that are not UTF-8, so that any path reads back byte for byte.
#pragma once

#include "framework/FolderItem.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane::settings {

inline constexpr const char* kShortcutsFileName = "korvane-shortcuts";

// The shortcuts file in the preferences folder. NilObjectException when there is no preferences folder.
fw::FolderItemRef LocateShortcutsFile();

// One field as it is written in a line, and back. Unescape gives false for a malformed escape ("\q",
// "\x4", a lone "\" at the end).
std::string EscapeField(std::string_view bytes);
bool UnescapeField(std::string_view field, std::string* bytes);

struct Shortcut {
    std::string keys;     // the key combination, portable text
    std::string folder;   // the script folder's absolute path
    std::string relative; // "name" or "folder/name" below it
    bool operator==(const Shortcut&) const = default;
};

// Whether `relative` can name a script of a folder as the list shows it: one name, or a folder's name
// and a name, each a name a folder can hold.
bool UsableRelativePath(std::string_view relative);

class ShortcutTable {
public:
    // Gives the toolkit's canonical text of a key combination, or the empty text when `keys` is not
    // one key combination. Lines whose keys it refuses are damaged.
    using KeysCheck = std::function<std::string(std::string_view keys)>;
    // Asked now and then while a file is read; true stops the reading (the program is quitting).
    using StopCheck = std::function<bool()>;

    // At most this much of a file is read; a file beyond it is not replaced.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

    // Reads the file, in time linear in its size. A file that does not exist gives an empty table;
    // one that cannot be read gives an empty table and the reason in `why`. A damaged line (not three
    // fields, a malformed escape, keys that are no key combination, a folder path that is not
    // absolute, a script path that names no script of the folder, a script or keys that an earlier
    // line of the same folder already has) is skipped with one text in `problems`, which names the
    // line by its number; such lines are kept byte for byte, with the line break they ended in, and
    // written back with the table. A file larger than kMaxFileBytes gives the lines that lie whole
    // within that size, never one cut at the limit, and the reason in `why`; such a table, like one
    // whose file could not be read or whose reading `stop` cut short, is not whole. A line whose keys
    // are among `reserved` (canonical texts: keys the program answers itself) is damaged too.
    static ShortcutTable Read(const fw::FolderItem& file, const KeysCheck& checkKeys,
                              std::vector<std::string>* problems, std::string* why = nullptr,
                              const StopCheck& stop = nullptr, const std::vector<std::string>& reserved = {});

    // Replaces the file with the table's lines in one step. False, with the reason in `why`, when it
    // could not be written whole, or when the table was not read whole from the file (writing it
    // would lose what was not read); the old file is then left as it was.
    bool Write(fw::FolderItem& file, std::string* why) const;

    // False when the table holds less than its file did (see Read).
    bool Whole() const { return m_notWhole.empty(); }

    const std::vector<Shortcut>& Entries() const { return m_entries; }
    // The shortcuts of one script folder, in the order of the file.
    std::vector<Shortcut> InFolder(std::string_view folder) const;
    // The keys of a script; empty when it has none.
    std::string KeysOf(std::string_view folder, std::string_view relative) const;
    // The script that `keys` runs in a folder; empty when none.
    std::string ScriptOf(std::string_view folder, std::string_view keys) const;

    // Gives the script these keys, taking them from any other script of the folder that had them.
    // Returns that other script's relative path, or the empty text.
    std::string Assign(const std::string& folder, const std::string& relative, const std::string& keys);
    // Takes the script's shortcut away; false when it had none.
    bool Remove(std::string_view folder, std::string_view relative);

private:
    void Add(Shortcut shortcut);
    void Reindex();

    std::vector<Shortcut> m_entries;
    std::vector<std::string> m_unread; // damaged lines, byte for byte with their line breaks
    // The entries by folder and script, and by folder and keys: what each lookup needs, in one step.
    std::unordered_map<std::string, std::size_t> m_byScript;
    std::unordered_map<std::string, std::size_t> m_byKeys;
    std::string m_notWhole; // why the table holds less than its file; empty when it holds it all
};

} // namespace korvane::settings
