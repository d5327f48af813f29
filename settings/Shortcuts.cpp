// The shortcuts file and the table it holds.
#include "settings/Shortcuts.h"

#include "framework/Runtime.h"
#include "framework/Text.h"

#include <algorithm>

namespace korvane::settings {
namespace {

// Digits for the "\xHH" escapes, written in upper case; HexDigit reads either case back.
constexpr char kHex[] = "0123456789ABCDEF";

// Writes four characters, "\x" and then the high and low nibble, so 0x1B becomes "\x1B".
void AppendHex(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The value of one hex digit, or -1 for any other character, which UnescapeField treats as a
// malformed escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Rejects the empty name, "." and "..", which name no script of the folder, and any name holding a
// NUL byte.
bool UsableName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

// A folder and a script or keys as one key of an index; the folder's length first, so that no two
// pairs give the same key.
std::string IndexKey(std::string_view folder, std::string_view second) {
    // The length prefix keeps pairs apart: "/ab" with "c" gives "3:/abc", while "/a" with "bc"
    // gives "2:/abc".
    std::string key = std::to_string(folder.size());
    key += ':';
    key.append(folder);
    key.append(second);
    return key;
}

// Keys, folder and script, in the order Read splits them; escaping keeps a tab or line break
// inside a path from being taken as a separator.
std::string Line(const Shortcut& shortcut) {
    return EscapeField(shortcut.keys) + '\t' + EscapeField(shortcut.folder) + '\t' +
           EscapeField(shortcut.relative);
}

} // namespace

// Need raises NilObjectException when there is no preferences folder.
fw::FolderItemRef LocateShortcutsFile() {
    fw::FolderItemRef preferences = fw::PreferencesFolder();
    return fw::Need(preferences).Child(kShortcutsFileName);
}

std::string EscapeField(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each pass escapes or copies one byte or one whole UTF-8 sequence and advances i past what it
    // consumed.
    for (std::size_t i = 0; i < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        switch (byte) {
        case '\\':
            out += "\\\\";
            ++i;
            continue;
        case '\t':
            out += "\\t";
            ++i;
            continue;
        case '\n':
            out += "\\n";
            ++i;
            continue;
        case '\r':
            out += "\\r";
            ++i;
            continue;
        default:
            break;
        }
        // The remaining C0 control bytes and DEL, for example ESC 0x1B as "\x1B".
        if (byte < 0x20 || byte == 0x7F) {
            AppendHex(out, byte);
            ++i;
            continue;
        }
        // A length of 0 is taken as bytes that start no UTF-8 sequence. C1 characters are encoded
        // as C2 80 to C2 9F, hence the test of the second byte against 0xA0.
        std::size_t length = fw::Utf8SequenceLength(bytes.substr(i));
        // Not UTF-8, or one of the C1 control characters (U+0080 to U+009F): byte by byte.
        bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
        // Both bytes of a C1 character are escaped, so C2 85 becomes "\xC2\x85".
        if (length == 0 || c1) {
            std::size_t count = c1 ? 2 : 1;
            for (std::size_t k = 0; k < count; ++k)
                AppendHex(out, static_cast<unsigned char>(bytes[i + k]));
            i += count;
            continue;
        }
        // A valid sequence is copied unchanged, so a readable name stays readable in the file.
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

// The result is built in `out` and moved into *bytes only on success, so *bytes is untouched when
// the field is malformed.
bool UnescapeField(std::string_view field, std::string* bytes) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash as the field's last character has nothing to escape.
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            // Both digits must be present: "\x4" at the end of a field gives low -1 and fails.
            int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
            int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own increment then moves past the second.
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    *bytes = std::move(out);
    return true;
}

// "Tools/a.jsx" splits into two names. Three or more names are refused, and every name must pass
// UsableName.
bool UsableRelativePath(std::string_view relative) {
    std::vector<std::string_view> names = fw::SplitFields(relative, "/");
    return names.size() <= 2 && std::all_of(names.begin(), names.end(), UsableName);
}

ShortcutTable ShortcutTable::Read(const fw::FolderItem& file, const KeysCheck& checkKeys,
                                  std::vector<std::string>* problems, std::string* why, const StopCheck& stop,
                                  const std::vector<std::string>& reserved) {
    ShortcutTable table;
    fw::FileBytes read = fw::ReadRegularFile(file.AbsolutePath(), kMaxFileBytes);
    if (read.status == fw::FileBytes::Missing)
        return table;
    // Any status other than Whole or TooLarge leaves the table empty and not whole, so Write will
    // not replace the file.
    if (read.status != fw::FileBytes::Whole && read.status != fw::FileBytes::TooLarge) {
        table.m_notWhole = "it could not be read (" + read.why + ")";
        if (why)
            *why = read.why;
        return table;
    }
    std::string_view bytes = read.bytes;
    if (read.status == fw::FileBytes::TooLarge) {
        // Only lines that lie whole within what was read: the one cut at the limit is not acted on.
        std::size_t end = bytes.find_last_of("\r\n");
        // For example, if "a\nb" was read, "a\n" is kept. When no line break was read at all,
        // nothing is kept.
        bytes = bytes.substr(0, end == std::string_view::npos ? 0 : end + 1);
        table.m_notWhole =
            "it is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB and was not read whole";
        if (why)
            *why = "larger than " + std::to_string(kMaxFileBytes >> 20) +
                   " MB: only the lines within them were read";
    }
    // The raw line, ending included, goes to m_unread so that Write can put it back.
    auto damaged = [&](int number, std::string_view raw, const char* reason) {
        table.m_unread.emplace_back(raw);
        if (problems)
            problems->push_back("line " + std::to_string(number) + " skipped: " + reason);
    };
    std::size_t start = 0;
    for (int number = 1; start < bytes.size(); ++number) {
        // Stop is asked only at every 4096th line. A stopped table is not whole, so it is never
        // written over its file.
        if (stop && number % 4096 == 0 && stop()) {
            table.m_notWhole = "its reading was stopped";
            break;
        }
        // A line ends at "\n", "\r\n" or "\r"; `raw` keeps its ending, for a damaged line's way back.
        std::size_t end = bytes.find_first_of("\r\n", start);
        std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        // "\r\n" counts as one ending: for "a\r\nb", end is 1 and next becomes 3, so raw is
        // "a\r\n" and line is "a".
        if (end != std::string_view::npos && bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
            ++next;
        std::string_view raw = bytes.substr(start, next - start);
        std::string_view line =
            bytes.substr(start, (end == std::string_view::npos ? bytes.size() : end) - start);
        start = next;
        // Empty lines still count toward line numbers, but they are neither kept nor written back.
        if (line.empty())
            continue;
        std::vector<std::string_view> fields = fw::SplitFields(line, "\t");
        if (fields.size() != 3) {
            damaged(number, raw, "not three fields separated by tabs");
            continue;
        }
        Shortcut shortcut;
        std::string keys;
        if (!UnescapeField(fields[0], &keys) || !UnescapeField(fields[1], &shortcut.folder) ||
            !UnescapeField(fields[2], &shortcut.relative)) {
            damaged(number, raw, "a malformed escape (\\ not followed by \\, t, n, r or two hex digits)");
            continue;
        }
        // Canonical keys are used in the comparisons that follow, so two spellings of one
        // combination count as the same keys.
        shortcut.keys = checkKeys(keys);
        if (shortcut.keys.empty()) {
            damaged(number, raw, "the first field is not one key combination");
            continue;
        }
        if (std::find(reserved.begin(), reserved.end(), shortcut.keys) != reserved.end()) {
            damaged(number, raw, "the keys are the palette's own (a menu item's or a button's)");
            continue;
        }
        if (shortcut.folder.empty() || shortcut.folder[0] != '/' ||
            shortcut.folder.find('\0') != std::string::npos) {
            damaged(number, raw, "the script folder is not an absolute path");
            continue;
        }
        if (!UsableRelativePath(shortcut.relative)) {
            damaged(number, raw, "the script path is not a name, or a folder's name and a name");
            continue;
        }
        // These checks look only at entries already added, so the earliest line for a script or
        // for keys wins.
        if (!table.KeysOf(shortcut.folder, shortcut.relative).empty()) {
            damaged(number, raw, "the script has a shortcut on an earlier line");
            continue;
        }
        if (!table.ScriptOf(shortcut.folder, shortcut.keys).empty()) {
            damaged(number, raw, "the keys run another script of the folder on an earlier line");
            continue;
        }
        table.Add(std::move(shortcut));
    }
    return table;
}

// Entries are written first, in table order, and damaged lines after all of them, so damaged lines
// end up at the end of the file.
bool ShortcutTable::Write(fw::FolderItem& file, std::string* why) const {
    if (!Whole()) {
        if (why)
            *why = "not replaced, since " + m_notWhole;
        return false;
    }
    fw::TextOutputStreamRef output = file.CreateTextFile(why);
    if (!output)
        return false;
    for (const Shortcut& shortcut : m_entries)
        output->WriteLine(Line(shortcut));
    for (const std::string& raw : m_unread) {
        // As it was, its line break included; only the file's last line can lack one.
        if (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r'))
            output->Write(raw);
        else
            output->WriteLine(raw);
    }
    return output->Close(why);
}

// A linear scan, which keeps the file's order.
std::vector<Shortcut> ShortcutTable::InFolder(std::string_view folder) const {
    std::vector<Shortcut> found;
    for (const Shortcut& shortcut : m_entries) {
        if (shortcut.folder == folder)
            found.push_back(shortcut);
    }
    return found;
}

// Index values are positions in m_entries; they stay right because every erasure is followed by
// Reindex.
std::string ShortcutTable::KeysOf(std::string_view folder, std::string_view relative) const {
    auto found = m_byScript.find(IndexKey(folder, relative));
    return found == m_byScript.end() ? std::string() : m_entries[found->second].keys;
}

std::string ShortcutTable::ScriptOf(std::string_view folder, std::string_view keys) const {
    auto found = m_byKeys.find(IndexKey(folder, keys));
    return found == m_byKeys.end() ? std::string() : m_entries[found->second].relative;
}

// Drops each entry of the folder that has these keys or this script, then appends the new one.
// Example: a.jsx has Ctrl+J and b.jsx has Ctrl+K; Assign("b.jsx", "Ctrl+J") removes both, appends
// b.jsx with Ctrl+J, and returns "a.jsx".
std::string ShortcutTable::Assign(const std::string& folder, const std::string& relative,
                                  const std::string& keys) {
    std::string previousOwner;
    std::erase_if(m_entries, [&](const Shortcut& shortcut) {
        if (shortcut.folder != folder)
            return false;
        if (shortcut.keys == keys && shortcut.relative != relative)
            previousOwner = shortcut.relative;
        return shortcut.keys == keys || shortcut.relative == relative;
    });
    // Erasing shifts entries, which makes the stored positions stale.
    Reindex();
    Add(Shortcut{keys, folder, relative});
    return previousOwner;
}

bool ShortcutTable::Remove(std::string_view folder, std::string_view relative) {
    bool removed = std::erase_if(m_entries, [&](const Shortcut& shortcut) {
                       return shortcut.folder == folder && shortcut.relative == relative;
                   }) > 0;
    if (removed)
        Reindex();
    return removed;
}

void ShortcutTable::Add(Shortcut shortcut) {
    // m_entries.size() before push_back is the new entry's position.
    m_byScript[IndexKey(shortcut.folder, shortcut.relative)] = m_entries.size();
    m_byKeys[IndexKey(shortcut.folder, shortcut.keys)] = m_entries.size();
    m_entries.push_back(std::move(shortcut));
}

void ShortcutTable::Reindex() {
    // The moved-from vector is cleared so it is known to be empty before Add refills it in the
    // same order.
    std::vector<Shortcut> entries = std::move(m_entries);
    m_entries.clear();
    m_byScript.clear();
    m_byKeys.clear();
    for (Shortcut& shortcut : entries)
        Add(std::move(shortcut));
}

} // namespace korvane::settings
