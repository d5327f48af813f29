// The listing string made from a fixture script folder.
#include "palette/ScriptFolder.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace korvane::test {
namespace {

// Builds a FolderItem on the temporary folder's path and hands it to MakeListing, which is the
// listing under test.
std::string Listing(const TempDir& dir) {
    fw::FolderItem folder(dir.path());
    return MakeListing(folder);
}

// The listing written out the plain way, independent of FolderItem: readdir, stat for the kind (links
// followed), names ordered with ASCII letters folded to lower case and ties broken by the bytes.
std::vector<std::string> PlainEntries(const std::string& folder) {
    // readdir returns names in no set order, so the sort below is the only thing that fixes the
    // order of the listing.
    std::vector<std::string> names;
    // When opendir fails, as for a missing path or a regular file, names stays empty and the
    // folder lists as nothing.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            // Only "." and ".." are dropped here, because PlainListing leaves out names starting
            // with "." at the top level only and keeps them among a folder's children.
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    // Only bytes 'A' to 'Z' are lowered, so "Ä"/"ä" and the UTF-8 or stray bytes keep their own
    // values and do not fold together.
    auto folded = [](std::string text) {
        for (char& c : text)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    };
    // The tie break compares raw bytes, which std::string does as unsigned char: "Ab" and "aB"
    // both fold to "ab", and "Ab" goes first because 'A' (0x41) < 'a' (0x61); "a_b" precedes "ab"
    // since '_' (0x5F) < 'b'.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        std::string fa = folded(a), fb = folded(b);
        return fa != fb ? fa < fb : a < b;
    });
    return names;
}

// Each visible top entry becomes its name, then "<@>" and every direct child followed by "<>" when
// it is a folder, then "</>", e.g. "c.js</>Tools<@>a.jsx<>b.scpt<></>".
std::string PlainListing(const std::string& folder) {
    std::string listing;
    for (const std::string& name : PlainEntries(folder)) {
        // readdir names are never empty, so name[0] always exists.
        if (name[0] == '.')
            continue;
        listing += name;
        // stat follows links: a link to a folder lists that folder's children, while a dangling or
        // self-looping link fails stat and lists as a plain file.
        struct stat st {};
        std::string path = folder + "/" + name;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            listing += "<@>";
            // Children are listed one level deep only; a nested folder appears as a bare name and
            // its contents never show.
            for (const std::string& child : PlainEntries(path))
                listing += child + "<>";
        }
        listing += "</>";
    }
    return listing;
}

// Names drawn from letters of both cases, digits, punctuation around the letters in byte order, the
// markers, bytes that are not UTF-8 and Japanese text.
std::string RandomName(std::mt19937& random) {
    // The markers and the lone "<" and ">" make names that contain the listing's own separators,
    // so a listing that escaped or split them would differ.
    static const std::vector<std::string> pieces = {
        "a", "A",    "b",     "B",    "z",    "Z",          "_", "-", "0", "9", " ", "<",  ">",
        "@", ".jsx", ".scpt", "\xff", "\x80", "スクリプト", "ä", "Ä", "[", "`", "~", "<>", "<@>"};
    std::string name;
    // Each name has 1 to 6 pieces; no piece holds "/", so every name is a single path component.
    int length = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i)
        name += pieces[random() % pieces.size()];
    // "." and ".." cannot be created as entries, so they get an "x" in front, e.g. "." becomes
    // "x.".
    return name == "." || name == ".." || name.empty() ? "x" + name : name;
}

TEST(Listing, MatchesThePlainListingByteForByte) {
    struct Fixture {
        const char* what;
        std::function<void(TempDir&, std::mt19937&)> make;
    };
    const Fixture fixtures[] = {
        {"tricky",
         [](TempDir& dir, std::mt19937&) {
             for (const char* name :
                  {"a", "A", "ab", "aB", "Ab", "a_b", "a-b", "a`b", "a[b", "A.jsx", "a.jsx", ".hidden",
                   "x<@>y", "p<@>q<>r", "m<>n", "\xff\xfe", "ÄÖ", "äö", "スクリプト"})
                 dir.file(name);
             dir.folder("Empty");
             dir.file("F/.dot");
             dir.file("F/Inner/deep.jsx");
             dir.file("F/b");
             dir.file("F/B");
             dir.file("F/m<@>n");
             dir.file(".Hidden/x.jsx");
             std::filesystem::create_directory_symlink(dir / "loop", dir / "loop");
             std::filesystem::create_symlink(dir / "nothing", dir / "dangling");
             std::filesystem::create_directory_symlink(dir / "F", dir / "linked");
             std::filesystem::create_symlink(dir / "a", dir / "file link");
         }},
        {"nested",
         [](TempDir& dir, std::mt19937& random) {
             for (int i = 0; i < 40; ++i) {
                 std::string folder = "folder " + RandomName(random);
                 dir.folder(folder);
                 for (int j = 0; j < 30; ++j)
                     dir.file(folder + "/" + RandomName(random));
                 dir.file("file " + RandomName(random));
             }
         }},
        {"flat",
         [](TempDir& dir, std::mt19937& random) {
             for (int i = 0; i < 3000; ++i)
                 dir.file(RandomName(random));
         }},
    };
    for (const Fixture& fixture : fixtures) {
        TempDir dir;
        // Each fixture gets its own generator seeded with 7, so its names are the same on every
        // run and do not depend on the fixtures before it.
        std::mt19937 random(7);
        fixture.make(dir, random);
        std::string expected = PlainListing(dir.path());
        // If a fixture created nothing, both sides would be empty and equal, so the listing must
        // be long enough to prove that the comparison ran.
        EXPECT_GT(expected.size(), 20u) << fixture.what;
        EXPECT_EQ(Listing(dir), expected) << fixture.what;
    }
}

TEST(Listing, FoldersCarryTheirDirectEntriesAndFilesStandAlone) {
    TempDir dir;
    dir.file("Tools/a.jsx");
    dir.file("Tools/b.scpt");
    dir.file("c.js");
    EXPECT_EQ(Listing(dir), "c.js</>Tools<@>a.jsx<>b.scpt<></>"); // by name, letter case ignored
}

TEST(Listing, HiddenEntriesAreLeftOutAtTheTopOnly) {
    TempDir dir;
    dir.file(".DS_Store");
    dir.file(".hidden/inside.jsx");
    dir.file("Tools/.secret.jsx");
    dir.file("Tools/visible.jsx");
    // ".DS_Store" and ".hidden" are dropped at the top level, while ".secret.jsx" inside Tools is
    // kept.
    EXPECT_EQ(Listing(dir), "Tools<@>.secret.jsx<>visible.jsx<></>");
}

TEST(Listing, EmptyAndNestedFolders) {
    TempDir dir;
    dir.folder("Empty");
    dir.file("Outer/Inner/deep.jsx");
    dir.file("Outer/top.jsx");
    // "Empty" still carries "<@>" with no children, and "Inner" shows only as a child name without
    // deep.jsx.
    EXPECT_EQ(Listing(dir), "Empty<@></>Outer<@>Inner<>top.jsx<></>");
}

TEST(Listing, NothingToList) {
    TempDir dir;
    EXPECT_EQ(Listing(dir), "");
    dir.file(".only-hidden");
    EXPECT_EQ(Listing(dir), "");
    // A folder that does not exist lists as "", the same as an empty one.
    fw::FolderItem missing(dir / "gone");
    EXPECT_EQ(MakeListing(missing), "");
}

TEST(Listing, NamesGoInUnescapedAndByteForByte) {
    TempDir dir;
    dir.file("x<@>y.jsx");
    dir.file("スクリプト.jsx");
    dir.file(std::string("bad\xff\xfe.jsx"));
    // 'b' < 'x' < 0xE3, the first byte of the Japanese name compared as unsigned, and no byte is
    // escaped or replaced.
    EXPECT_EQ(Listing(dir), std::string("bad\xff\xfe.jsx</>x<@>y.jsx</>スクリプト.jsx</>"));
}

TEST(Listing, LinksThatLeadNowhereAreListedAsFiles) {
    TempDir dir;
    std::filesystem::create_directory_symlink(dir / "loop", dir / "loop");
    std::filesystem::create_symlink(dir / "nothing", dir / "dangling.jsx");
    dir.file("real/r.jsx");
    std::filesystem::create_directory_symlink(dir / "real", dir / "linked");
    // "linked" follows its target and shows r.jsx, while "loop" and "dangling.jsx" fail stat and
    // stand as files.
    EXPECT_EQ(Listing(dir), "dangling.jsx</>linked<@>r.jsx<></>loop</>real<@>r.jsx<></>");
}

} // namespace
} // namespace korvane::test
