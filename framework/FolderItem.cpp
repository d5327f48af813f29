// FolderItem on POSIX: paths are byte strings, folders are read with readdir, type codes live in an
// extended attribute.
#include "framework/FolderItem.h"

#include "framework/LargeBlocks.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fw {
namespace {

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

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

FolderEntries::FolderEntries(std::string path) : m_path(StripTrailingSlashes(std::move(path))) {
    DIR* dir = ::opendir(m_path.c_str());
    if (dir == nullptr) {
        // A folder that is there but cannot be read would show as empty without a word; say why.
        // A missing item or a file is simply not a folder with entries.
        if (errno != ENOENT && errno != ENOTDIR)
            std::cerr << "korvane: cannot read the folder " << m_path << ": " << std::strerror(errno)
                      << std::endl;
        return;
    }
    m_readable = true;
    // A folder's size on disk bounds its names' bytes and, roughly, their number: a large folder's
    // room is taken once rather than grown by copying (room not written to stays untouched).
    struct stat st {};
    if (::fstat(::dirfd(dir), &st) == 0 && st.st_size > 0) {
        const auto bytes = static_cast<std::size_t>(std::min<off_t>(st.st_size, off_t{1} << 30));
        ReserveLarge(m_names, bytes);
        ReserveLarge(m_entries, bytes / 16);
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        EntryKind kind = EntryKind::Unknown; // links and file systems without d_type are asked later
        if (entry->d_type == DT_DIR)
            kind = EntryKind::Folder;
        else if (entry->d_type == DT_REG)
            kind = EntryKind::File;
        std::size_t length = std::strlen(name);
        m_entries.push_back(
            {0, static_cast<std::uint32_t>(m_names.size()), static_cast<std::uint16_t>(length), kind});
        m_names.append(name, length);
    }
    ::closedir(dir);
    Sort();
}

namespace {

// Folders with fewer entries than this are sorted by comparisons alone.
constexpr std::size_t kRadixFrom = 4096;

} // namespace

// Orders entries by their prefixes, least significant byte first, each pass stable; a byte that is
// the same in every prefix costs no pass.
void FolderEntries::SortByPrefix(std::vector<Entry>& entries) {
    const std::size_t n = entries.size();
    std::array<std::array<std::uint32_t, 256>, 8> counts{};
    for (const Entry& entry : entries) {
        for (int b = 0; b < 8; ++b)
            ++counts[static_cast<std::size_t>(b)][(entry.prefix >> (8 * b)) & 0xff];
    }
    std::unique_ptr<Entry[]> buffer(new Entry[n]);
    PrepareLargeBlock(buffer.get(), n * sizeof(Entry));
    Entry* from = entries.data();
    Entry* to = buffer.get();
    for (int b = 0; b < 8; ++b) {
        auto& count = counts[static_cast<std::size_t>(b)];
        if (count[(from[0].prefix >> (8 * b)) & 0xff] == n)
            continue; // every prefix has this byte
        std::array<std::size_t, 256> at{};
        for (std::size_t value = 1; value < 256; ++value)
            at[value] = at[value - 1] + count[value - 1];
        for (std::size_t i = 0; i < n; ++i)
            to[at[(from[i].prefix >> (8 * b)) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != entries.data())
        std::copy(from, from + n, entries.data());
}

namespace {

// ListedBefore for names whose first `from` bytes are known to be alike, letter case aside.
bool ListedBeforeFrom(std::string_view a, std::string_view b, std::size_t from) {
    for (std::size_t i = from; i < a.size() && i < b.size(); ++i) {
        auto p = static_cast<unsigned char>(FoldAscii(a[i]));
        auto q = static_cast<unsigned char>(FoldAscii(b[i]));
        if (p != q)
            return p < q;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace

bool ListedBefore(std::string_view a, std::string_view b) {
    return ListedBeforeFrom(a, b, 0);
}

void FolderEntries::Sort() {
    if (m_entries.size() < 2)
        return;
    // The lower-cased bytes every name shares from its start: the order is decided after them.
    std::string_view first = NameOf(m_entries[0]);
    std::size_t shared = first.size();
    for (const Entry& entry : m_entries) {
        std::string_view name = NameOf(entry);
        std::size_t i = 0;
        std::size_t n = std::min(shared, name.size());
        while (i < n && FoldAscii(name[i]) == FoldAscii(first[i]))
            ++i;
        shared = i;
    }
    for (Entry& entry : m_entries) {
        std::string_view name = NameOf(entry);
        std::uint64_t prefix = 0;
        for (std::size_t i = shared; i < shared + 8; ++i)
            prefix = (prefix << 8) | (i < name.size() ? static_cast<unsigned char>(FoldAscii(name[i])) : 0u);
        entry.prefix = prefix;
    }
    // By name with letter case ignored; ties by the bytes, so that the order is total and stable.
    // Names hold no NUL byte, so the zeros that pad a short name's prefix sort it first, as it should.
    std::size_t decided = shared + 8;
    auto less = [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return ListedBeforeFrom(NameOf(a), NameOf(b), decided);
    };
    if (m_entries.size() < kRadixFrom) {
        std::sort(m_entries.begin(), m_entries.end(), less);
        return;
    }
    // A large folder: by the prefixes first, a byte at a time (no comparisons), then each run of
    // equal prefixes by the names.
    SortByPrefix(m_entries);
    for (auto run = m_entries.begin(); run != m_entries.end();) {
        auto end = run + 1;
        while (end != m_entries.end() && end->prefix == run->prefix)
            ++end;
        if (end - run > 1)
            std::sort(run, end, less);
        run = end;
    }
}

std::string FolderEntries::PathOf(int index) const {
    std::string_view name = Name(index);
    std::string path;
    path.reserve(m_path.size() + 1 + name.size());
    path = m_path;
    if (path != "/")
        path += '/';
    path += name;
    return path;
}

bool FolderEntries::Directory(int index) const {
    EntryKind kind = Kind(index);
    if (kind != EntryKind::Unknown)
        return kind == EntryKind::Folder;
    return IsFolder(PathOf(index));
}

int FolderItem::Count() {
    m_entries = FolderEntries(m_path);
    return m_entries.Count();
}

FolderItemRef FolderItem::Item(int index) {
    if (index < 1 || index > m_entries.Count())
        return nullptr;
    return std::make_shared<FolderItem>(m_entries.PathOf(index), m_entries.Kind(index));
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
    return ReadTypeCode(m_path);
}

void FolderItem::SetMacType(const std::string& code) {
    m_macType = code;
    ApplyMacType();
}

void FolderItem::ApplyMacType() const {
    if (m_macType)
        WriteTypeCode(m_path, *m_macType);
}

void FolderItem::Launch(bool activate) const {
    Need(Runtime::Current()).GetPlatform().Launch(*this, activate);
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

namespace {

constexpr std::string_view kSavingMark = ".saving-";

// Where a new file for `path` goes: the file a link in its place leads to (which stays a link), or
// the path itself.
std::string FinalPathOf(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0)
            return current;
        target.resize(static_cast<std::size_t>(n));
        current = target[0] == '/' ? target : ParentOf(current) + "/" + target;
    }
    return current;
}

std::string TemporaryPrefix(const std::string& finalPath) {
    std::string folder = ParentOf(finalPath);
    std::string name = finalPath.substr(finalPath.rfind('/') + 1);
    return (folder == "/" ? std::string() : folder) + "/." + name + std::string(kSavingMark);
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

TextOutputStreamRef FolderItem::CreateTextFile(std::string* why) {
    // The new file replaces what the path resolves to. When that is not a regular file (a link to a
    // device or a FIFO, a folder), replacing it would put a file where the system keeps something
    // else: leave it alone.
    struct stat st {};
    bool exists = ::stat(m_path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (why)
            *why = "not a regular file";
        return nullptr;
    }
    std::string finalPath = FinalPathOf(m_path);
    std::string temporary = TemporaryPrefix(finalPath) + "XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = std::string("cannot write a new file beside it: ") + std::strerror(errno);
        return nullptr;
    }
    // Held until the file is in place or gone: a cleanup never takes a save that is under way.
    ::flock(fd, LOCK_EX);
    unsigned mode = exists ? st.st_mode & 07777 : NewFileMode();
    return std::make_shared<TextOutputStream>(*this, fd, std::move(temporary), std::move(finalPath), mode);
}

void FolderItem::RemoveUnfinishedSaves() const {
    const std::string finalPath = FinalPathOf(m_path);
    const std::string prefix = TemporaryPrefix(finalPath);
    const std::string folder = ParentOf(finalPath);
    const std::string namePrefix = prefix.substr(prefix.rfind('/') + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() != namePrefix.size() + 6 || name.substr(0, namePrefix.size()) != namePrefix ||
            !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(namePrefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        std::string path = (folder == "/" ? std::string() : folder) + "/" + std::string(name);
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only a file of this user's that no save holds.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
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

TextOutputStream::TextOutputStream(const FolderItem& target, int fd, std::string temporaryPath,
                                   std::string finalPath, unsigned mode)
    : m_target(target), m_fd(fd), m_temporaryPath(std::move(temporaryPath)),
      m_finalPath(std::move(finalPath)), m_mode(mode) {}

TextOutputStream::~TextOutputStream() {
    // A stream dropped without Close leaves the old file as it was.
    Discard();
}

void TextOutputStream::Discard() {
    if (m_fd < 0)
        return;
    ::unlink(m_temporaryPath.c_str());
    ::close(m_fd);
    m_fd = -1;
}

void TextOutputStream::Write(std::string_view bytes) {
    if (m_fd < 0 || m_failed)
        return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= 64 * 1024)
        Flush();
}

void TextOutputStream::WriteLine(std::string_view text) {
    Write(text);
    Write("\n");
}

bool TextOutputStream::Flush() {
    std::size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            m_errno = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
    return !m_failed;
}

bool TextOutputStream::Close(std::string* why) {
    if (m_fd < 0)
        return true;
    // Every byte is pushed out and on the disk before the new file takes the old one's place: a
    // full disk or a file size limit leaves the old file, never a cut one.
    bool ok = Flush();
    if (ok && (::fchmod(m_fd, static_cast<mode_t>(m_mode)) != 0 || ::fdatasync(m_fd) != 0)) {
        ok = false;
        m_errno = errno;
    }
    if (ok && ::rename(m_temporaryPath.c_str(), m_finalPath.c_str()) != 0) {
        ok = false;
        m_errno = errno;
    }
    if (!ok) {
        if (why)
            *why = m_errno != 0 ? std::strerror(m_errno) : "the file could not be written whole";
        Discard();
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    m_target.ApplyMacType(); // the new file is a new inode; it has no attributes yet
    return true;
}

FileBytes ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    FileBytes result;
    // Looked at before it is opened, so that a device is never opened at all; and again after, on
    // what was opened, in case the path changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.status = errno == ENOENT ? FileBytes::Missing : FileBytes::Failed;
        result.why = std::strerror(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = FileBytes::NotRegular;
        result.why = "not a regular file";
        return result;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.status = errno == ENOENT ? FileBytes::Missing : FileBytes::Failed;
        result.why = std::strerror(errno);
        return result;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = FileBytes::NotRegular;
        result.why = "not a regular file";
        return result;
    }
    // The size the file says it has is a hint only (it may grow while it is read, and some regular
    // files say 0): read to the end, one byte past the limit at most.
    std::string bytes;
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)), maxBytes) +
                  1);
    char chunk[65536];
    for (;;) {
        std::size_t want = std::min(sizeof chunk, maxBytes + 1 - bytes.size());
        ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.why = std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes)
            break;
    }
    ::close(fd);
    if (bytes.size() > maxBytes) {
        bytes.resize(maxBytes);
        result.status = FileBytes::TooLarge;
        result.why = "larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        result.status = FileBytes::Whole;
    }
    result.bytes = std::move(bytes);
    return result;
}

bool MakeFolders(const std::string& path, unsigned mode, std::string* why) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            if (why)
                *why = prefix + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

namespace {

// A base folder of the user's: the variable's value when it is absolute (a relative value is
// ignored, as the base-directory rules say), else `belowHome` in the home folder; empty when neither
// gives an absolute path.
std::string BaseFolder(const char* variable, const char* belowHome) {
    std::string folder;
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        folder = value;
    } else {
        folder = StripTrailingSlashes(HomeFolder());
        if (folder.empty())
            return {};
        folder += folder == "/" ? "" : "/";
        folder += belowHome;
    }
    folder = StripTrailingSlashes(std::move(folder));
    if (folder.empty() || folder[0] != '/')
        return {};
    return folder;
}

} // namespace

FolderItemRef DataFolder() {
    std::string folder = BaseFolder("XDG_DATA_HOME", ".local/share");
    if (folder.empty())
        return nullptr;
    return std::make_shared<FolderItem>(folder);
}

FolderItemRef PreferencesFolder() {
    // $XDG_CONFIG_HOME when it is absolute, else ~/.config.
    std::string folder = BaseFolder("XDG_CONFIG_HOME", ".config");
    if (folder.empty())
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
