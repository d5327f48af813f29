// TextEditorCommand: mimeapps.list, mimeinfo.cache and desktop entries.
#include "platform/linux/TextEditor.h"

#include "framework/FolderItem.h"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::linuxplatform {
namespace {

constexpr const char* kPlainText = "text/plain";
// Far above any real desktop entry, list or cache; a file beyond it is no such file.
constexpr std::size_t kMaxKeyFileBytes = 4 * 1024 * 1024;

std::string Environment(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? std::string(value) : fallback;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

std::string Home() {
    std::string home = HomeFolder();
    return home.empty() ? "/" : home;
}

std::vector<std::string> ConfigDirs() {
    std::vector<std::string> dirs{Environment("XDG_CONFIG_HOME", Home() + "/.config")};
    for (const std::string& dir : Split(Environment("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.push_back(dir);
    return dirs;
}

std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs{Environment("XDG_DATA_HOME", Home() + "/.local/share")};
    for (const std::string& dir : Split(Environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.push_back(dir);
    return dirs;
}

// A desktop-style file (a desktop entry, mimeapps.list, mimeinfo.cache): its groups and their keys,
// the first value of a key kept.
using Group = std::map<std::string, std::string>;
using KeyFile = std::map<std::string, Group>;

// The file's groups; empty when it is missing. A file that is not a regular file or is far too large
// for what it claims to be is not read (a FIFO would hold the palette, a device feed it for ever),
// and said so.
KeyFile ReadKeyFile(const std::string& file) {
    KeyFile groups;
    FileBytes read = ReadRegularFile(file, kMaxKeyFileBytes);
    if (read.status != FileBytes::Whole) {
        if (read.status != FileBytes::Missing)
            std::cerr << "korvane: " << file << " not read: " << read.why << std::endl;
        return groups;
    }
    Group* group = nullptr;
    std::stringstream lines(read.bytes);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            group = line.back() == ']' ? &groups[line.substr(1, line.size() - 2)] : nullptr;
            continue;
        }
        std::size_t equals = line.find('=');
        if (group == nullptr || equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::string value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        group->emplace(std::move(name), std::move(value));
    }
    return groups;
}

std::string Value(const KeyFile& file, const std::string& group, const std::string& key) {
    auto g = file.find(group);
    if (g == file.end())
        return {};
    auto k = g->second.find(key);
    return k == g->second.end() ? std::string() : k->second;
}

bool Has(const KeyFile& file, const std::string& group, const std::string& key) {
    auto g = file.find(group);
    return g != file.end() && g->second.count(key) != 0;
}

// A localestring key in the user's language: Name[lang_COUNTRY@MODIFIER], Name[lang_COUNTRY],
// Name[lang@MODIFIER], Name[lang], then Name.
std::string Localized(const KeyFile& file, const std::string& group, const std::string& key) {
    std::string locale = Environment("LC_ALL", Environment("LC_MESSAGES", Environment("LANG", "")));
    std::string modifier;
    if (std::size_t at = locale.find('@'); at != std::string::npos) {
        modifier = locale.substr(at);
        locale.erase(at);
    }
    locale = locale.substr(0, locale.find('.')); // the encoding plays no part
    std::string lang = locale.substr(0, locale.find('_'));
    std::vector<std::string> tries;
    if (!modifier.empty())
        tries.push_back(locale + modifier);
    tries.push_back(locale);
    if (!modifier.empty())
        tries.push_back(lang + modifier);
    tries.push_back(lang);
    for (const std::string& each : tries) {
        if (!each.empty() && each != "C" && each != "POSIX" && Has(file, group, key + "[" + each + "]"))
            return Value(file, group, key + "[" + each + "]");
    }
    return Value(file, group, key);
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program as it would be run: an absolute path, or the first match on PATH.
bool ProgramExists(const std::string& program) {
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program);
    for (const std::string& dir : Split(Environment("PATH", "/usr/local/bin:/usr/bin:/bin"), ':')) {
        if (IsExecutableFile(dir + "/" + program))
            return true;
    }
    return false;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The installed desktop entry file of an application id, the first along the data folders.
std::optional<std::string> DesktopFile(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos)
        return std::nullopt;
    for (const std::string& dir : DataDirs()) {
        std::string file = dir + "/applications/" + id;
        if (IsRegularFile(file))
            return file;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> CommandFor(const std::string& id, const std::string& path) {
    std::optional<std::string> file = DesktopFile(id);
    if (!file)
        return std::nullopt;
    const KeyFile entry = ReadKeyFile(*file);
    const char* group = "Desktop Entry";
    if (Value(entry, group, "Type") != "Application" || Value(entry, group, "Hidden") == "true" ||
        // No terminal is at hand to run such an editor in.
        Value(entry, group, "Terminal") == "true")
        return std::nullopt;
    if (Has(entry, group, "TryExec") && !ProgramExists(Value(entry, group, "TryExec")))
        return std::nullopt;
    if (!Has(entry, group, "Exec"))
        return std::nullopt;
    DesktopEntryFacts facts{Localized(entry, group, "Name"), Value(entry, group, "Icon"), *file};
    std::optional<std::vector<std::string>> command = ExpandExec(Value(entry, group, "Exec"), path, facts);
    if (!command) {
        std::cerr << "korvane: " << *file
                  << ": its Exec line cannot take a file safely; trying the next editor" << std::endl;
        return std::nullopt;
    }
    if (command->empty() || !ProgramExists(command->front()))
        return std::nullopt;
    return command;
}

// The application ids for plain text, in the order the specification has them tried: the defaults
// of each list, then the associations the lists add, then those the desktop entries declare; an
// association a list removes counts no more in the lists after it nor among the declared ones.
std::vector<std::string> Candidates() {
    struct List {
        std::string file;
        bool desktopSpecific; // such a list may name defaults only
    };
    std::vector<List> lists;
    std::vector<std::string> desktops = Split(Environment("XDG_CURRENT_DESKTOP", ""), ':');
    auto addLists = [&](const std::string& dir) {
        for (std::string desktop : desktops) {
            for (char& c : desktop)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            lists.push_back({dir + "/" + desktop + "-mimeapps.list", true});
        }
        lists.push_back({dir + "/mimeapps.list", false});
    };
    for (const std::string& dir : ConfigDirs())
        addLists(dir);
    for (const std::string& dir : DataDirs())
        addLists(dir + "/applications");

    std::vector<KeyFile> read;
    for (const List& list : lists)
        read.push_back(ReadKeyFile(list.file));
    auto ids = [&](std::size_t list, const char* group) {
        return Split(Value(read[list], group, kPlainText), ';');
    };

    std::vector<std::string> defaults;
    std::vector<std::string> added;
    std::set<std::string> removed;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        for (const std::string& id : ids(i, "Default Applications")) {
            if (!removed.contains(id))
                defaults.push_back(id);
        }
        if (lists[i].desktopSpecific)
            continue;
        for (const std::string& id : ids(i, "Added Associations")) {
            if (!removed.contains(id))
                added.push_back(id);
        }
        for (const std::string& id : ids(i, "Removed Associations"))
            removed.insert(id);
    }
    std::vector<std::string> candidates = defaults;
    candidates.insert(candidates.end(), added.begin(), added.end());
    for (const std::string& dir : DataDirs()) {
        KeyFile cache = ReadKeyFile(dir + "/applications/mimeinfo.cache");
        for (const std::string& id : Split(Value(cache, "MIME Cache", kPlainText), ';')) {
            if (!removed.contains(id))
                candidates.push_back(id);
        }
    }
    return candidates;
}

std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// The string escapes of a desktop file's value, which come before the Exec line's quoting: "\s",
// "\n", "\t", "\r" and "\\". Any other backslash stays for the quoting to read ("\"" inside quotes).
std::string UnescapeValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (char next = value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

// One argument of the Exec line: literal text and field codes, each code marked when it stood
// inside quotes.
struct Piece {
    std::string text; // literal text, when code is 0
    char code = 0;
    bool quoted = false;
};

bool Deprecated(char code) {
    return code == 'd' || code == 'D' || code == 'n' || code == 'N' || code == 'v' || code == 'm';
}

// Splits the line into arguments: spaces separate, double quotes group, and inside quotes a
// backslash makes the next '"', '`', '$' or '\' literal. nullopt for an open quote or a "%" at the end.
std::optional<std::vector<std::vector<Piece>>> Words(const std::string& line) {
    std::vector<std::vector<Piece>> words;
    std::vector<Piece> word;
    bool inWord = false;
    bool quoted = false;
    auto literal = [&](char c) {
        if (word.empty() || word.back().code != 0)
            word.push_back(Piece{});
        word.back().text += c;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '%' && quoted && i + 1 < line.size() && line[i + 1] != '%' &&
            !std::isalpha(static_cast<unsigned char>(line[i + 1]))) {
            literal(c); // "100%" names no code
        } else if (c == '%') {
            if (i + 1 == line.size())
                return std::nullopt;
            word.push_back(Piece{{}, line[++i], quoted});
            inWord = true;
        } else if (quoted) {
            if (c == '\\' && i + 1 < line.size() &&
                (line[i + 1] == '"' || line[i + 1] == '`' || line[i + 1] == '$' || line[i + 1] == '\\'))
                literal(line[++i]);
            else if (c == '"')
                quoted = false;
            else
                literal(c);
        } else if (c == '"') {
            quoted = true;
            inWord = true;
            if (word.empty())
                word.push_back(Piece{}); // "" is an argument, if an empty one
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            literal(c);
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

} // namespace

std::optional<std::vector<std::string>> ExpandExec(const std::string& exec, const std::string& path,
                                                   const DesktopEntryFacts& entry) {
    std::optional<std::vector<std::vector<Piece>>> words = Words(UnescapeValue(exec));
    if (!words)
        return std::nullopt;
    std::vector<std::string> arguments;
    int fileCodes = 0;
    for (std::size_t w = 0; w < words->size(); ++w) {
        const std::vector<Piece>& word = (*words)[w];
        const bool alone = word.size() == 1 && word[0].code != 0 && !word[0].quoted;
        std::string expanded;
        bool standsForNothing = false; // a code that gives no argument, alone in its word
        for (const Piece& piece : word) {
            if (piece.code == 0) {
                expanded += piece.text;
                continue;
            }
            if (piece.code == '%') {
                expanded += '%';
                continue;
            }
            // Whatever a code stands for is never the program itself: the file's path there would
            // run the script.
            if (piece.quoted || w == 0)
                return std::nullopt;
            switch (piece.code) {
            case 'f':
            case 'F':
            case 'u':
            case 'U':
                if (!alone || ++fileCodes > 1)
                    return std::nullopt;
                expanded = piece.code == 'f' || piece.code == 'F' ? path : FileUri(path);
                break;
            case 'i':
                if (!alone)
                    return std::nullopt;
                if (!entry.icon.empty()) {
                    arguments.push_back("--icon");
                    expanded = entry.icon;
                } else {
                    standsForNothing = true;
                }
                break;
            case 'c':
                expanded += entry.name;
                standsForNothing = alone && entry.name.empty();
                break;
            case 'k':
                expanded += entry.location;
                standsForNothing = alone && entry.location.empty();
                break;
            default:
                if (!Deprecated(piece.code))
                    return std::nullopt;
                standsForNothing = standsForNothing || alone;
            }
        }
        // A code standing alone may stand for nothing, and then leaves no empty argument behind.
        if (!(standsForNothing && expanded.empty()))
            arguments.push_back(expanded);
    }
    if (fileCodes == 0)
        arguments.push_back(path);
    return arguments;
}

std::optional<std::vector<std::string>> TextEditorCommand(const std::string& path) {
    for (const std::string& id : Candidates()) {
        if (std::optional<std::vector<std::string>> command = CommandFor(id, path))
            return command;
    }
    return std::nullopt;
}

} // namespace fw::linuxplatform
