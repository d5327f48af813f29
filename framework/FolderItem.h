// FolderItem: the framework's handle to a file or folder, and the text streams that read and write one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class FolderItem;
class TextInputStream;
class TextOutputStream;
using FolderItemRef = std::shared_ptr<FolderItem>;
using TextInputStreamRef = std::shared_ptr<TextInputStream>;
using TextOutputStreamRef = std::shared_ptr<TextOutputStream>;

// What a folder's listing tells of an entry; Unknown for links and file systems that do not say.
enum class EntryKind : std::uint8_t { Unknown, File, Folder };

// A folder's entries as read at one moment, in a stable, human order (by name, letter case ignored;
// ties by the bytes): names and kinds in one buffer, no object per entry. Indexes count from 1.
// The order of a folder's entries: by name with ASCII letters' case ignored, shorter first where one
// name begins the other, ties by the bytes; total, so that every listing of a folder is the same.
bool ListedBefore(std::string_view a, std::string_view b);

class FolderEntries {
public:
    FolderEntries() = default;
    // Reads the folder at `path`; no entries for what is no readable folder.
    explicit FolderEntries(std::string path);

    int Count() const { return static_cast<int>(m_entries.size()); }
    // The bytes of all the names together.
    std::size_t NameBytes() const { return m_names.size(); }
    // False when the folder could not be read (missing, not a folder, no permission).
    bool Readable() const { return m_readable; }
    const std::string& Path() const { return m_path; }
    // 1 ≤ index ≤ Count for these three.
    std::string_view Name(int index) const { return NameOf(At(index)); }
    EntryKind Kind(int index) const { return At(index).kind; }
    std::string PathOf(int index) const;
    // True for a folder, or a link to one; the file system is asked only when the listing left the
    // kind open.
    bool Directory(int index) const;

private:
    // `prefix` holds, big-endian, the eight bytes of the lower-cased name that follow the part all
    // names of the folder share, so that most comparisons of a sort are one integer comparison.
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t name;
        std::uint16_t length;
        EntryKind kind;
    };
    const Entry& At(int index) const { return m_entries[static_cast<std::size_t>(index) - 1]; }
    std::string_view NameOf(const Entry& entry) const { return {m_names.data() + entry.name, entry.length}; }
    void Sort();
    static void SortByPrefix(std::vector<Entry>& entries);

    std::string m_path;
    std::vector<Entry> m_entries;
    std::string m_names;
    bool m_readable = false;
};

// A path, and what was asked of it. Nothing is cached about the file itself except a folder's entries
// (read by Count, then served by Item) and the kind of an item that came from its folder's listing.
class FolderItem {
public:
    using Kind = EntryKind;

    // An item for an absolute path; the path is kept byte for byte, without trailing slashes.
    explicit FolderItem(std::string absolutePath, Kind hint = Kind::Unknown);

    // The item of that name inside this folder, whether it exists or not. Nil for a name that would
    // leave the folder: "", ".", "..", or one holding "/" or a NUL byte.
    FolderItemRef Child(std::string_view name) const;

    // Number of entries directly inside this folder; 0 for a file, a missing folder or one that cannot
    // be read (that one is reported on standard error). Each call reads the folder anew; Item then
    // serves that reading.
    int Count();
    // Entry `index` (1 ≤ index ≤ Count) by name, letter case ignored; nil outside that range.
    FolderItemRef Item(int index);
    // A reading of the folder's entries of its own, for a caller that wants names and kinds without
    // an item per entry; Count and Item are left as they were.
    FolderEntries Entries() const { return FolderEntries(m_path); }

    std::string Name() const;
    std::string DisplayName() const { return Name(); }
    // True for a folder, or a link to one.
    bool Directory() const;
    // Hidden items are those whose name begins with ".".
    bool Visible() const;
    bool Exists() const;
    std::string AbsolutePath() const { return m_path; }

    // The four-character type code, kept in the extended attribute "user.mactype" where the file
    // system allows it. Setting it never fails; a file written later through CreateTextFile gets it too.
    std::string MacType() const;
    void SetMacType(const std::string& code);

    // Opens the item: runs it when it is an executable file, else hands it to the desktop's opener.
    void Launch(bool activate) const;

    // A stream on the file's text, or nil when it cannot be opened or is not a regular file (a FIFO or
    // a device in its place is never read, so it cannot hold the reader); `why` then tells the reason.
    TextInputStreamRef OpenAsTextFile(std::string* why = nullptr) const;
    // A stream on a new, empty file that replaces this one when the stream is closed, or nil when the
    // file cannot be created or the path resolves to something other than a regular file (which is
    // left as it is); `why` then tells the reason. A link to a regular file stays a link: its target
    // is replaced.
    TextOutputStreamRef CreateTextFile(std::string* why = nullptr);
    // Removes the temporary copies that saves of this file left beside it when they were killed
    // before they could finish (see TextOutputStream); a save under way is left alone.
    void RemoveUnfinishedSaves() const;

private:
    friend class TextOutputStream;
    void ApplyMacType() const;

    std::string m_path;
    Kind m_hint;
    std::optional<std::string> m_macType;
    FolderEntries m_entries;
};

// Reads a text file line by line. Lines end at "\n", "\r\n" or "\r". A line longer than
// kMaxLineBytes is cut there (the rest of it skipped), and the stream reads at most kMaxTotalBytes of
// the file, so a huge or binary file can neither exhaust memory nor stall the reader.
class TextInputStream {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr std::size_t kMaxTotalBytes = 16 * 1024 * 1024;

    explicit TextInputStream(std::FILE* file) : m_file(file) {}
    ~TextInputStream() { Close(); }
    TextInputStream(const TextInputStream&) = delete;
    TextInputStream& operator=(const TextInputStream&) = delete;

    // The next line without its terminator; empty once the file is exhausted.
    std::string ReadLine();
    bool AtEnd() const { return m_atEnd; }
    void Close();

private:
    int Next();
    std::FILE* m_file;
    std::size_t m_read = 0;
    bool m_atEnd = false;
};

// Writes a text file whole: the lines go to a temporary file beside the target, which replaces the
// target only when Close succeeds. A failure at any point leaves the old file untouched. The
// temporary file is named "." + the target's name + ".saving-" + six letters or digits, and is
// locked while it is written: one that a killed program left behind is known by its name and by
// nobody holding its lock, and FolderItem::RemoveUnfinishedSaves takes it away.
class TextOutputStream {
public:
    // `target` is the item the stream was made from; it must outlive the stream. `fd` is the open
    // temporary file at `temporaryPath`, which replaces `finalPath` (the target, or the file a link
    // in its place leads to) with `mode`.
    TextOutputStream(const FolderItem& target, int fd, std::string temporaryPath, std::string finalPath,
                     unsigned mode);
    ~TextOutputStream();
    TextOutputStream(const TextOutputStream&) = delete;
    TextOutputStream& operator=(const TextOutputStream&) = delete;

    // Writes the bytes as they are.
    void Write(std::string_view bytes);
    // Writes the text and a "\n".
    void WriteLine(std::string_view text);
    // Puts the file in place. False, with the reason in `why`, when it could not be written whole; the
    // old file is then left as it was.
    bool Close(std::string* why = nullptr);

private:
    bool Flush();
    void Discard();

    const FolderItem& m_target;
    int m_fd;
    std::string m_temporaryPath;
    std::string m_finalPath;
    unsigned m_mode;
    std::string m_buffer;
    bool m_failed = false; // a write fell short
    int m_errno = 0;       // the system's reason for the first failure
};

// A file's bytes, read whole. Only a regular file, or a link to one, is read, and without blocking:
// a FIFO or a device in its place is not read at all, so it can neither hold the reader nor feed it
// without end.
struct FileBytes {
    enum Status { Whole, Missing, NotRegular, TooLarge, Failed } status = Failed;
    std::string bytes; // the file when Whole; its first maxBytes when TooLarge; else empty
    std::string why;   // the reason, for every status but Whole
};
FileBytes ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Makes the folder at the absolute `path`, and those missing above it, with `mode`; true when it is
// there now. False, with the folder that could not be made and why in `why`.
bool MakeFolders(const std::string& path, unsigned mode, std::string* why);
// Writes all of `bytes` to the descriptor, going on after an interrupted write; false when a write
// fails (errno tells why).
bool WriteAll(int fd, std::string_view bytes);

// The user's home folder: $HOME when it is an absolute path, else the one the system's user database
// gives the user (a relative or missing HOME names no folder one can rely on); empty when neither does.
std::string HomeFolder();
// The user's preferences folder ($XDG_CONFIG_HOME when it is an absolute path, else .config in the
// home folder), made when missing; nil when there is none.
FolderItemRef PreferencesFolder();
// The user's data folder: $XDG_DATA_HOME when it is absolute, else ~/.local/share; nil when there is
// no absolute home. It is not made.
FolderItemRef DataFolder();
// Volume 0 is the root of the file system, or the folder named by KORVANE_VOLUME; other volumes are nil.
FolderItemRef Volume(int index);
// The item for an absolute path as AbsolutePath writes it; nil when the path is not absolute or its
// parent folder does not exist. The item itself need not exist.
FolderItemRef GetFolderItem(std::string_view path, int pathMode = 0);

} // namespace fw
