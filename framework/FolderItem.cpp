// FolderItem on POSIX: paths are byte strings, folders are read with readdir, type codes live in an
// extended attribute.
#include "framework/FolderItem.h"

#include "framework/Process.h"
#include "framework/Seams.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fw {
namespace {

constexpr const char* kTypeAttribute = "user.mactype";

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ParentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

} // namespace

FolderItem::FolderItem(std::string absolutePath, Kind hint)
    : m_path(StripTrailingSlashes(std::move(absolutePath))), m_hint(hint) {}

FolderItemRef FolderItem::Child(std::string_view name) const {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return nullptr;
    std::string path = m_path == "/" ? std::string("/") : m_path + "/";
    path.append(name);
    return std::make_shared<FolderItem>(std::move(path));
}

int FolderItem::Count() {
    m_entries.clear();
    m_names.clear();
    DIR* dir = ::opendir(m_path.c_str());
    if (dir == nullptr) {
        // A folder that is there but cannot be read would show as empty without a word; say why.
        // A missing item or a file is simply not a folder with entries.
        if (errno != ENOENT && errno != ENOTDIR)
            std::cerr << "korvane: cannot read the folder " << m_path << ": " << std::strerror(errno)
                      << std::endl;
        return 0;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        Kind kind = Kind::Unknown; // links and file systems without d_type are asked later
        if (entry->d_type == DT_DIR)
            kind = Kind::Folder;
        else if (entry->d_type == DT_REG)
            kind = Kind::File;
        std::size_t length = std::strlen(name);
        auto at = static_cast<std::uint32_t>(m_names.size());
        m_names.append(name, length);
        std::uint32_t key = at;
        if (std::any_of(name, name + length, [](char c) { return c >= 'A' && c <= 'Z'; })) {
            key = static_cast<std::uint32_t>(m_names.size());
            for (std::size_t i = 0; i < length; ++i) {
                char c = name[i];
                m_names.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            }
        }
        m_entries.push_back({at, key, static_cast<std::uint32_t>(length), kind});
    }
    ::closedir(dir);
    // By name with letter case ignored; ties by the bytes, so that the order is total and stable.
    std::sort(m_entries.begin(), m_entries.end(), [this](const Entry& a, const Entry& b) {
        int order = KeyOf(a).compare(KeyOf(b));
        return order != 0 ? order < 0 : NameOf(a) < NameOf(b);
    });
    return static_cast<int>(m_entries.size());
}

FolderItemRef FolderItem::Item(int index) {
    if (index < 1 || static_cast<std::size_t>(index) > m_entries.size())
        return nullptr;
    const Entry& entry = m_entries[static_cast<std::size_t>(index) - 1];
    std::string path;
    std::string_view name = NameOf(entry);
    path.reserve(m_path.size() + 1 + name.size());
    path = m_path == "/" ? std::string("/") : m_path + "/";
    path += name;
    return std::make_shared<FolderItem>(std::move(path), entry.kind);
}

std::string FolderItem::Name() const {
    if (m_path == "/")
        return "/";
    return m_path.substr(m_path.rfind('/') + 1);
}

bool FolderItem::Directory() const {
    if (m_hint != Kind::Unknown)
        return m_hint == Kind::Folder;
    return IsFolder(m_path);
}

bool FolderItem::Visible() const {
    std::string name = Name();
    return name.empty() || name[0] != '.';
}

bool FolderItem::Exists() const {
    struct stat st {};
    return ::stat(m_path.c_str(), &st) == 0;
}

std::string FolderItem::MacType() const {
    char code[16] = {};
    ssize_t n = ::getxattr(m_path.c_str(), kTypeAttribute, code, sizeof code);
    return n > 0 ? std::string(code, static_cast<std::size_t>(n)) : std::string();
}

void FolderItem::SetMacType(const std::string& code) {
    m_macType = code;
    ApplyMacType();
}

void FolderItem::ApplyMacType() const {
    // Many file systems (tmpfs without xattr support, some network mounts) refuse; the code is a
    // courtesy to other tools, so a refusal is not an error.
    if (m_macType)
        ::setxattr(m_path.c_str(), kTypeAttribute, m_macType->data(), m_macType->size(), 0);
}

void FolderItem::Launch(bool activate) const {
    if (auto& seam = TestSeams().launch) {
        seam(*this, activate);
        return;
    }
    bool started = false;
    if (!IsFolder(m_path) && ::access(m_path.c_str(), X_OK) == 0)
        started = StartDetached(m_path, {});
    else
        started = StartDetached("xdg-open", {m_path});
    if (!started)
        std::cerr << "korvane: could not launch " << m_path << '\n';
}

TextInputStreamRef FolderItem::OpenAsTextFile(std::string* why) const {
    // Without blocking, so that a FIFO in the file's place cannot hold the reader; only a regular file
    // (or a link to one) is read: a device or a FIFO is no text file.
    int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (why)
            *why = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        if (why)
            *why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<TextInputStream>(file);
}

TextOutputStreamRef FolderItem::CreateTextFile(std::string* why) {
    // The new file replaces what the path resolves to. When that is not a regular file (a link to a
    // device or a FIFO, a folder), replacing it would put a file where the system keeps something
    // else: leave it alone.
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (why)
            *why = "not a regular file";
        return nullptr;
    }
    auto file = std::make_unique<QSaveFile>(QtPath(m_path));
    if (!file->open(QIODevice::WriteOnly)) {
        if (why)
            *why = file->errorString().toStdString();
        return nullptr;
    }
    return std::make_shared<TextOutputStream>(*this, std::move(file));
}

int TextInputStream::Next() {
    if (m_file == nullptr || m_read >= kMaxTotalBytes)
        return EOF;
    int c = std::getc(m_file);
    if (c != EOF)
        ++m_read;
    return c;
}

std::string TextInputStream::ReadLine() {
    std::string line;
    if (m_atEnd)
        return line;
    for (;;) {
        int c = Next();
        if (c == EOF) {
            m_atEnd = true;
            return line;
        }
        if (c == '\n')
            return line;
        if (c == '\r') {
            int after = Next();
            if (after == EOF)
                m_atEnd = true;
            else if (after != '\n')
                std::ungetc(after, m_file), --m_read;
            return line;
        }
        if (line.size() < kMaxLineBytes)
            line.push_back(static_cast<char>(c));
    }
}

void TextInputStream::Close() {
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    m_atEnd = true;
}

TextOutputStream::TextOutputStream(const FolderItem& target, std::unique_ptr<QSaveFile> file)
    : m_target(target), m_file(std::move(file)) {}

TextOutputStream::~TextOutputStream() {
    // A stream dropped without Close leaves the old file as it was.
    if (m_file)
        m_file->cancelWriting();
}

void TextOutputStream::WriteLine(std::string_view text) {
    if (!m_file || m_failed)
        return;
    auto size = static_cast<qint64>(text.size());
    m_failed = m_file->write(text.data(), size) != size || m_file->write("\n", 1) != 1;
}

bool TextOutputStream::Close(std::string* why) {
    if (!m_file)
        return true;
    // The toolkit's commit puts the temporary file in place even when its last buffered write failed
    // (a full disk, a file size limit), which would replace the old file with a cut one. Every byte
    // is pushed out and checked first; only a file written whole replaces the old one.
    bool ok = !m_failed && m_file->flush() && m_file->error() == QFileDevice::NoError;
    if (ok)
        ok = m_file->commit();
    if (!ok && why)
        *why = m_file->errorString().toStdString();
    if (!ok)
        m_file->cancelWriting();
    m_file.reset();
    if (ok)
        m_target.ApplyMacType(); // the new file is a new inode; it has no attributes yet
    return ok;
}

FolderItemRef PreferencesFolder() {
    // $XDG_CONFIG_HOME when it is absolute; a relative value is ignored, as the base-directory rules
    // say, and ~/.config stands in.
    std::string folder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        folder = configHome;
    } else {
        QByteArray home = QFile::encodeName(QDir::homePath());
        folder.assign(home.constData(), static_cast<std::size_t>(home.size()));
        folder = StripTrailingSlashes(std::move(folder));
        folder += folder == "/" ? ".config" : "/.config";
    }
    folder = StripTrailingSlashes(std::move(folder));
    if (folder.empty() || folder[0] != '/')
        return nullptr;
    // The old platform's preferences folder always existed; make ours when a fresh account lacks it.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string prefix = slash == std::string::npos ? folder : folder.substr(0, slash);
        ::mkdir(prefix.c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
    return std::make_shared<FolderItem>(folder);
}

FolderItemRef Volume(int index) {
    if (index != 0)
        return nullptr;
    const char* root = std::getenv("KORVANE_VOLUME");
    if (root != nullptr && root[0] == '/')
        return std::make_shared<FolderItem>(root);
    return std::make_shared<FolderItem>("/");
}

FolderItemRef GetFolderItem(std::string_view path, int /*pathMode*/) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos)
        return nullptr;
    std::string absolute = StripTrailingSlashes(std::string(path));
    if (!IsFolder(ParentOf(absolute)))
        return nullptr;
    return std::make_shared<FolderItem>(std::move(absolute));
}

} // namespace fw
