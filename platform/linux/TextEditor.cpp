// TextEditorCommand: mimeapps.list, mimeinfo.cache and desktop entries.
#include "platform/linux/TextEditor.h"

#include "framework/FolderItem.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::linuxplatform {
namespace {

constexpr const char* kPlainText = "text/plain";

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

// The value of `key` in the group `group` of a desktop-style file (a desktop entry, mimeapps.list).
std::optional<std::string> ReadKey(const std::string& file, const std::string& group,
                                   const std::string& key) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inGroup = line == "[" + group + "]";
            continue;
        }
        if (!inGroup)
            continue;
        std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name != key)
            continue;
        std::string value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        return value;
    }
    return std::nullopt;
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

// The installed desktop entry file of an application id, the first along the data folders.
std::optional<std::string> DesktopFile(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos)
        return std::nullopt;
    for (const std::string& dir : DataDirs()) {
        std::string file = dir + "/applications/" + id;
        if (std::ifstream(file))
            return file;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> CommandFor(const std::string& id, const std::string& path) {
    std::optional<std::string> file = DesktopFile(id);
    if (!file)
        return std::nullopt;
    const char* group = "Desktop Entry";
    if (ReadKey(*file, group, "Type").value_or("") != "Application" ||
        ReadKey(*file, group, "Hidden").value_or("") == "true" ||
        // No terminal is at hand to run such an editor in.
        ReadKey(*file, group, "Terminal").value_or("") == "true")
        return std::nullopt;
    if (std::optional<std::string> tryExec = ReadKey(*file, group, "TryExec");
        tryExec && !ProgramExists(*tryExec))
        return std::nullopt;
    std::optional<std::string> exec = ReadKey(*file, group, "Exec");
    if (!exec)
        return std::nullopt;
    std::optional<std::vector<std::string>> command = ExpandExec(*exec, path);
    if (!command || command->empty() || !ProgramExists(command->front()))
        return std::nullopt;
    return command;
}

// The application ids named for plain text, in the order the specification has them tried.
std::vector<std::string> Candidates() {
    std::vector<std::string> lists;
    std::vector<std::string> desktops = Split(Environment("XDG_CURRENT_DESKTOP", ""), ':');
    auto addLists = [&](const std::string& dir) {
        for (std::string desktop : desktops) {
            for (char& c : desktop)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            lists.push_back(dir + "/" + desktop + "-mimeapps.list");
        }
        lists.push_back(dir + "/mimeapps.list");
    };
    for (const std::string& dir : ConfigDirs())
        addLists(dir);
    for (const std::string& dir : DataDirs())
        addLists(dir + "/applications");

    std::vector<std::string> ids;
    for (const char* group : {"Default Applications", "Added Associations"}) {
        for (const std::string& list : lists) {
            for (const std::string& id : Split(ReadKey(list, group, kPlainText).value_or(""), ';'))
                ids.push_back(id);
        }
    }
    for (const std::string& dir : DataDirs()) {
        for (const std::string& id :
             Split(ReadKey(dir + "/applications/mimeinfo.cache", "MIME Cache", kPlainText).value_or(""), ';'))
            ids.push_back(id);
    }
    return ids;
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

} // namespace

std::optional<std::vector<std::string>> ExpandExec(const std::string& exec, const std::string& path) {
    // Split into arguments: spaces separate, double quotes group, and inside quotes a backslash
    // escapes the next character.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.push_back(word);

    std::vector<std::string> arguments;
    bool namedTheFile = false;
    for (const std::string& each : words) {
        // A code standing alone may stand for nothing, and then leaves no empty argument behind.
        std::string expanded;
        bool dropped = false;
        for (std::size_t i = 0; i < each.size(); ++i) {
            if (each[i] != '%' || i + 1 == each.size()) {
                expanded += each[i];
                continue;
            }
            char code = each[++i];
            if (code == '%') {
                expanded += '%';
            } else if (code == 'f' || code == 'F') {
                expanded += path;
                namedTheFile = true;
            } else if (code == 'u' || code == 'U') {
                expanded += FileUri(path);
                namedTheFile = true;
            } else {
                dropped = true;
            }
        }
        if (!(dropped && expanded.empty()))
            arguments.push_back(expanded);
    }
    if (!namedTheFile)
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
