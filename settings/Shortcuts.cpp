// The shortcuts file and the table it holds.
#include "settings/Shortcuts.h"

#include "framework/Runtime.h"
#include "framework/Text.h"

#include <algorithm>

namespace korvane::settings {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence that starts `text` (no overlong forms, no surrogates,
// nothing above U+10FFFF); 0 when none starts there.
std::size_t Utf8Length(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

void AppendHex(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool UsableName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

std::string Line(const Shortcut& shortcut) {
    return EscapeField(shortcut.keys) + '\t' + EscapeField(shortcut.folder) + '\t' +
           EscapeField(shortcut.relative);
}

} // namespace

fw::FolderItemRef LocateShortcutsFile() {
    fw::FolderItemRef preferences = fw::PreferencesFolder();
    return fw::Need(preferences).Child(kShortcutsFileName);
}

std::string EscapeField(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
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
        if (byte < 0x20 || byte == 0x7F) {
            AppendHex(out, byte);
            ++i;
            continue;
        }
        std::size_t length = Utf8Length(bytes.substr(i));
        // Not UTF-8, or one of the C1 control characters (U+0080 to U+009F): byte by byte.
        bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
        if (length == 0 || c1) {
            std::size_t count = c1 ? 2 : 1;
            for (std::size_t k = 0; k < count; ++k)
                AppendHex(out, static_cast<unsigned char>(bytes[i + k]));
            i += count;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

bool UnescapeField(std::string_view field, std::string* bytes) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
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
            int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
            int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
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

bool UsableRelativePath(std::string_view relative) {
    std::vector<std::string_view> names = fw::SplitFields(relative, "/");
    return names.size() <= 2 && std::all_of(names.begin(), names.end(), UsableName);
}

ShortcutTable ShortcutTable::Read(const fw::FolderItem& file, const KeysCheck& checkKeys,
                                  std::vector<std::string>* problems, std::string* why) {
    ShortcutTable table;
    if (!file.Exists())
        return table;
    fw::TextInputStreamRef input = file.OpenAsTextFile(why);
    if (!input)
        return table;
    auto damaged = [&](int number, const std::string& line, const char* reason) {
        table.m_unread.push_back(line);
        if (problems)
            problems->push_back("line " + std::to_string(number) + " skipped: " + reason);
    };
    for (int number = 1; !input->AtEnd(); ++number) {
        std::string line = input->ReadLine();
        if (line.empty())
            continue;
        if (line.size() >= fw::TextInputStream::kMaxLineBytes) {
            damaged(number, line, "longer than a line may be");
            continue;
        }
        std::vector<std::string_view> fields = fw::SplitFields(line, "\t");
        if (fields.size() != 3) {
            damaged(number, line, "not three fields separated by tabs");
            continue;
        }
        Shortcut shortcut;
        std::string keys;
        if (!UnescapeField(fields[0], &keys) || !UnescapeField(fields[1], &shortcut.folder) ||
            !UnescapeField(fields[2], &shortcut.relative)) {
            damaged(number, line, "a malformed escape (\\ not followed by \\, t, n, r or two hex digits)");
            continue;
        }
        shortcut.keys = checkKeys(keys);
        if (shortcut.keys.empty()) {
            damaged(number, line, "the first field is not one key combination");
            continue;
        }
        if (shortcut.folder.empty() || shortcut.folder[0] != '/' ||
            shortcut.folder.find('\0') != std::string::npos) {
            damaged(number, line, "the script folder is not an absolute path");
            continue;
        }
        if (!UsableRelativePath(shortcut.relative)) {
            damaged(number, line, "the script path is not a name, or a folder's name and a name");
            continue;
        }
        if (!table.KeysOf(shortcut.folder, shortcut.relative).empty()) {
            damaged(number, line, "the script has a shortcut on an earlier line");
            continue;
        }
        if (!table.ScriptOf(shortcut.folder, shortcut.keys).empty()) {
            damaged(number, line, "the keys run another script of the folder on an earlier line");
            continue;
        }
        table.m_entries.push_back(std::move(shortcut));
    }
    input->Close();
    return table;
}

bool ShortcutTable::Write(fw::FolderItem& file, std::string* why) const {
    fw::TextOutputStreamRef output = file.CreateTextFile(why);
    if (!output)
        return false;
    for (const Shortcut& shortcut : m_entries)
        output->WriteLine(Line(shortcut));
    for (const std::string& line : m_unread)
        output->WriteLine(line);
    return output->Close(why);
}

std::vector<Shortcut> ShortcutTable::InFolder(std::string_view folder) const {
    std::vector<Shortcut> found;
    for (const Shortcut& shortcut : m_entries) {
        if (shortcut.folder == folder)
            found.push_back(shortcut);
    }
    return found;
}

std::string ShortcutTable::KeysOf(std::string_view folder, std::string_view relative) const {
    for (const Shortcut& shortcut : m_entries) {
        if (shortcut.folder == folder && shortcut.relative == relative)
            return shortcut.keys;
    }
    return {};
}

std::string ShortcutTable::ScriptOf(std::string_view folder, std::string_view keys) const {
    for (const Shortcut& shortcut : m_entries) {
        if (shortcut.folder == folder && shortcut.keys == keys)
            return shortcut.relative;
    }
    return {};
}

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
    m_entries.push_back(Shortcut{keys, folder, relative});
    return previousOwner;
}

bool ShortcutTable::Remove(std::string_view folder, std::string_view relative) {
    return std::erase_if(m_entries, [&](const Shortcut& shortcut) {
               return shortcut.folder == folder && shortcut.relative == relative;
           }) > 0;
}

} // namespace korvane::settings
