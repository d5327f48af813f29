// The default-folder table and the settings file.
#include "settings/Settings.h"

#include "framework/Runtime.h"
#include "framework/Text.h"
#include "settings/Examples.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::settings {

const DefaultFolderRow* DefaultRowFor(std::string_view version) {
    for (const DefaultFolderRow& row : kDefaultFolders) {
        if (fw::InStr(version, row.key) >= 1)
            return &row;
    }
    return nullptr;
}

fw::FolderItemRef LocateSettingsFile() {
    fw::FolderItemRef preferences = fw::PreferencesFolder();
    return fw::Need(preferences).Child(kFileName);
}

fw::FolderItemRef DefaultScriptFolder(std::string_view version) {
    const DefaultFolderRow* row = DefaultRowFor(version);
    if (row == nullptr)
        return nullptr;
    fw::FolderItemRef folder = fw::Volume(0);
    for (std::size_t step = 0; step < 3; ++step)
        folder = fw::Need(folder).Child(row->path[step]);
    return fw::Need(folder).Child(row->path[3]);
}

fw::FolderItemRef FirstStartFolder() {
    // A data folder that is no folder (XDG_DATA_HOME naming a file) leaves no place for one.
    fw::FolderItemRef data = fw::DataFolder();
    if (!data || (data->Exists() && !data->Directory()))
        return nullptr;
    return fw::Need(fw::Need(data).Child("korvane")).Child("scripts");
}

namespace {

struct Example {
    const char* name;
    std::string_view text;
};

// Writes a new file; an existing one is never replaced.
bool WriteNewFile(const std::string& path, std::string_view text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = fw::WriteAll(fd, text);
    return ::close(fd) == 0 && ok;
}

} // namespace

bool MakeFirstStartFolder(const fw::FolderItem& folder, std::string* why) {
    const std::string path = folder.AbsolutePath();
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        // The user's from now on: nothing in it is ours to add or replace. Something that is no
        // folder (a file, a link that leads nowhere) is no script folder either.
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return true;
        if (why != nullptr)
            *why = path + ": not a folder";
        return false;
    }
    if (!fw::MakeFolders(path, 0755, why))
        return false;
    const Example examples[] = {
        {"円を描く.py", embedded::kInkscapeExample},
        {"色を反転.scm", embedded::kGimpExample},
        {"こんにちは.jsx", embedded::kIllustratorExample},
    };
    bool ok = true;
    for (const Example& example : examples) {
        if (!WriteNewFile(path + "/" + example.name, example.text)) {
            if (ok && why != nullptr)
                *why = path + "/" + example.name + ": " + std::strerror(errno);
            ok = false;
        }
    }
    return ok;
}

std::optional<Stored> Read(const fw::FolderItem& file, std::string* why) {
    if (!file.Exists())
        return std::nullopt;
    fw::TextInputStreamRef input = file.OpenAsTextFile(why);
    if (!input)
        return std::nullopt;
    Stored stored;
    stored.left = fw::ToInt32(fw::Val(input->ReadLine()));
    stored.top = fw::ToInt32(fw::Val(input->ReadLine()));
    stored.width = fw::ToInt32(fw::Val(input->ReadLine()));
    stored.height = fw::ToInt32(fw::Val(input->ReadLine()));
    stored.folderPath = input->ReadLine();
    input->Close();
    return stored;
}

fw::FolderItemRef ResolveFolder(const std::string& path, std::string* why) {
    if (path.empty())
        return nullptr;
    // A path longer than the system allows (in all, or in one name) names nothing that can ever be
    // there: it does not resolve, and it is worth a word, unlike a folder that is merely gone.
    struct stat st {};
    if (path[0] == '/' && ::stat(path.c_str(), &st) != 0 && errno == ENAMETOOLONG) {
        if (why)
            *why = std::strerror(ENAMETOOLONG);
        return nullptr;
    }
    return fw::GetFolderItem(path, 0);
}

bool Storable(std::string_view folderPath) {
    return folderPath.find_first_of("\r\n") == std::string_view::npos &&
           folderPath.size() <= fw::TextInputStream::kMaxLineBytes;
}

bool Write(fw::FolderItem& file, const Stored& values, std::string* why) {
    fw::TextOutputStreamRef output = file.CreateTextFile(why);
    file.SetMacType(kTypeCode);
    if (!output)
        return false;
    output->WriteLine(fw::Str(values.left));
    output->WriteLine(fw::Str(values.top));
    output->WriteLine(fw::Str(values.width));
    output->WriteLine(fw::Str(values.height));
    output->WriteLine(Storable(values.folderPath) ? values.folderPath : std::string());
    return output->Close(why);
}

} // namespace korvane::settings
