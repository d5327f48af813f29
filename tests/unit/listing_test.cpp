// The listing string made from a fixture script folder.
#include "palette/ScriptTree.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

std::string Listing(const TempDir& dir) {
    fw::FolderItem folder(dir.path());
    return MakeListing(folder);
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
    EXPECT_EQ(Listing(dir), "Tools<@>.secret.jsx<>visible.jsx<></>");
}

TEST(Listing, EmptyAndNestedFolders) {
    TempDir dir;
    dir.folder("Empty");
    dir.file("Outer/Inner/deep.jsx");
    dir.file("Outer/top.jsx");
    EXPECT_EQ(Listing(dir), "Empty<@></>Outer<@>Inner<>top.jsx<></>");
}

TEST(Listing, NothingToList) {
    TempDir dir;
    EXPECT_EQ(Listing(dir), "");
    dir.file(".only-hidden");
    EXPECT_EQ(Listing(dir), "");
    fw::FolderItem missing(dir / "gone");
    EXPECT_EQ(MakeListing(missing), "");
}

TEST(Listing, NamesGoInUnescapedAndByteForByte) {
    TempDir dir;
    dir.file("x<@>y.jsx");
    dir.file("スクリプト.jsx");
    dir.file(std::string("bad\xff\xfe.jsx"));
    EXPECT_EQ(Listing(dir), std::string("bad\xff\xfe.jsx</>x<@>y.jsx</>スクリプト.jsx</>"));
}

TEST(Listing, LinksThatLeadNowhereAreListedAsFiles) {
    TempDir dir;
    std::filesystem::create_directory_symlink(dir / "loop", dir / "loop");
    std::filesystem::create_symlink(dir / "nothing", dir / "dangling.jsx");
    dir.file("real/r.jsx");
    std::filesystem::create_directory_symlink(dir / "real", dir / "linked");
    EXPECT_EQ(Listing(dir), "dangling.jsx</>linked<@>r.jsx<></>loop</>real<@>r.jsx<></>");
}

} // namespace
} // namespace korvane::test
