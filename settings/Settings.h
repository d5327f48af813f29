// Where the palette's scripts are by default, and the five-line settings file that remembers its
// bounds and script folder between runs.
#pragma once

#include "framework/FolderItem.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::settings {

inline constexpr const char* kFileName = "korvane.pref";
inline constexpr const char* kTypeCode = "pref";

// The host's own scripts folder per version, below the root of the boot volume. Rows are tried in
// order; the first whose key occurs in the version text applies.
struct DefaultFolderRow {
    const char* key;
    std::array<const char*, 4> path;
};
inline constexpr std::array<DefaultFolderRow, 5> kDefaultFolders{{
    {"14", {"Applications", "Adobe Illustrator CS4", "Presets.localized", "Scripts.localized"}},
    {"13", {"Applications", "Adobe Illustrator CS3", "Presets.localized", "Scripts.localized"}},
    {"12", {"Applications", "Adobe Illustrator CS2", "Presets.localized", "Scripts.localized"}},
    {"11", {"Applications", "Adobe Illustrator CS", "Presets.localized", "Scripts.localized"}},
    {"10", {"Applications", "Adobe Illustrator 10.0.3", "プリセット", "スクリプト"}},
}};

// The row for a version text, or nullptr when no key occurs in it.
const DefaultFolderRow* DefaultRowFor(std::string_view version);

// The settings file in the preferences folder. NilObjectException when there is no preferences folder.
fw::FolderItemRef LocateSettingsFile();

// The default script folder for a version text; nullptr when no row applies. The folder is reached one
// name at a time from the boot volume, and need not exist. NilObjectException when a step yields nil.
fw::FolderItemRef DefaultScriptFolder(std::string_view version);

// The script folder where the host's table gives none: "korvane/scripts" in the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share); nullptr when there is no home to put it in, or the data
// folder is something else than a folder. Not made.
fw::FolderItemRef FirstStartFolder();

// Makes `folder` (and what is missing above it) when it does not exist, and puts one small example
// script per host in it. A folder that exists is left exactly as it is. False, with the reason in
// `why`, when the folder or an example could not be made.
bool MakeFirstStartFolder(const fw::FolderItem& folder, std::string* why);

// What a settings file holds. Missing lines read as empty: bounds 0, no folder.
struct Stored {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string folderPath; // empty: keep the default folder
};

// Reads the first five lines of the file; nothing when it does not exist or cannot be opened. Only a
// regular file (or a link to one) is read; for anything else in its place, or a file that cannot be
// opened, `why` tells the reason.
std::optional<Stored> Read(const fw::FolderItem& file, std::string* why = nullptr);

// The folder a stored path names, or nullptr when the path is empty or does not resolve. A path that
// this system can never resolve (longer than it allows) is named in `why`.
fw::FolderItemRef ResolveFolder(const std::string& path, std::string* why = nullptr);

// Whether a folder path can be stored as the fifth line and read back the same: it holds no line
// break and fits in one line of the reader.
bool Storable(std::string_view folderPath);

// Writes the five lines (a nil folder gives an empty fifth line, and so does a path that is not
// Storable) and replaces the file with them in one step, type code "pref". False, with the reason in
// `why`, when the file could not be written; the old file is then left as it was.
bool Write(fw::FolderItem& file, const Stored& values, std::string* why);

} // namespace korvane::settings
