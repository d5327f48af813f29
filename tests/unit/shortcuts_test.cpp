// The shortcuts file: its escapes, a round trip of any path, damaged lines, and the table's rules.
#include "framework/Keys.h"
#include "settings/Shortcuts.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace korvane::test {
namespace {

using settings::Shortcut;
using settings::ShortcutTable;

class ShortcutsFile : public ::testing::Test {
protected:
    fw::FolderItem file() const { return fw::FolderItem(dir / "korvane-shortcuts"); }
    ShortcutTable read(std::vector<std::string>* problems = nullptr, std::string* why = nullptr) {
        return ShortcutTable::Read(file(), fw::CanonicalKeys, problems, why);
    }
    void write(const ShortcutTable& table) {
        fw::FolderItem target = file();
        std::string why;
        ASSERT_TRUE(table.Write(target, &why)) << why;
    }
    std::string text() const { return ReadFile(dir / "korvane-shortcuts"); }

    TempDir dir;
};

TEST(ShortcutFields, EscapeWhatAPersonCannotReadOrWouldBreakTheLineAndNothingElse) {
    struct Case {
        std::string bytes;
        std::string written;
    } cases[] = {
        {"/home/me/my scripts", "/home/me/my scripts"},
        {"スクリプト/整列.jsx", "スクリプト/整列.jsx"},
        {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
        {"\xff\xfe", "\\xFF\\xFE"},                   // never UTF-8
        {"caf\xc3", "caf\\xC3"},                      // a sequence cut short at the end
        {"\xc3(", "\\xC3("},                          // a lead byte without its continuation
        {"\xc0\xaf", "\\xC0\\xAF"},                   // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // above U+10FFFF
        {"\xc2\x85", "\\xC2\\x85"},                   // U+0085, a C1 control
        {"\xc2\xa0\xf0\x9f\x98\x80", "\xc2\xa0\xf0\x9f\x98\x80"}, // NBSP and an emoji stay
        {"\\x41", "\\\\x41"},                                     // a backslash that looks like an escape
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings::EscapeField(c.bytes), c.written);
        std::string back;
        ASSERT_TRUE(settings::UnescapeField(c.written, &back)) << c.written;
        EXPECT_EQ(back, c.bytes) << c.written;
    }
}

TEST(ShortcutFields, MalformedEscapesAreRefusedAndHexReadsInEitherCase) {
    for (const char* field : {"a\\", "\\q", "\\x", "\\x4", "\\xG0", "\\x4\\"}) {
        std::string back = "untouched";
        EXPECT_FALSE(settings::UnescapeField(field, &back)) << field;
        EXPECT_EQ(back, "untouched");
    }
    std::string back;
    ASSERT_TRUE(settings::UnescapeField("\\xe3\\x81\\x82", &back));
    EXPECT_EQ(back, "あ");
}

TEST_F(ShortcutsFile, AnyPathReadsBackByteForByte) {
    const std::vector<Shortcut> entries{
        {"Ctrl+Alt+J", "/home/me/my scripts", "a b.jsx"},
        {"Ctrl+Shift+F5", "/home/me/スクリプト", "整列/中央揃え.jsx"},
        {"Meta+1", "/tmp/odd\tfolder\nname\\", "x\ry.scpt"},
        {"Alt+F12", "/srv/\xff\xfe latin1 \xe9t\xe9", "\xc3(/\x80.js"},
        {"Ctrl+Alt+,", "/", "\x01\x7f.app"},
    };
    ShortcutTable table;
    for (const Shortcut& s : entries)
        table.Assign(s.folder, s.relative, s.keys);
    write(table);

    std::vector<std::string> problems;
    ShortcutTable back = read(&problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(back.Entries(), entries);
    // One line per shortcut, readable where the bytes allow.
    EXPECT_EQ(text(), "Ctrl+Alt+J\t/home/me/my scripts\ta b.jsx\n"
                      "Ctrl+Shift+F5\t/home/me/スクリプト\t整列/中央揃え.jsx\n"
                      "Meta+1\t/tmp/odd\\tfolder\\nname\\\\\tx\\ry.scpt\n"
                      "Alt+F12\t/srv/\\xFF\\xFE latin1 \\xE9t\\xE9\t\\xC3(/\\x80.js\n"
                      "Ctrl+Alt+,\t/\t\\x01\\x7F.app\n");
}

TEST_F(ShortcutsFile, DamagedLinesAreSkippedOneProblemEachAndKeptForTheNextWrite) {
    const std::string damaged[] = {
        "Ctrl+Alt+K\t/s\ttwo\ttabs too many",  // line 2
        "Ctrl+Alt+L\t/s",                      // line 3
        "Ctrl+Alt+M\t/s\tbad\\qescape.jsx",    // line 4
        "Ctrl+Alt+\t/s\tno key.jsx",           // line 5
        "Ctrl+K, Ctrl+J\t/s\ttwo chords.jsx",  // line 6
        "Ctrl+Alt+N\trelative/folder\ta.jsx",  // line 7
        "Ctrl+Alt+O\t/s\t/abs.jsx",            // line 8
        "Ctrl+Alt+P\t/s\tone/two/three.jsx",   // line 9
        "Ctrl+Alt+Q\t/s\t../up.jsx",           // line 10
        "Ctrl+Alt+R\t/s\ta.jsx",               // line 11: a.jsx has keys on line 1
        "ctrl+alt+j\t/s\tb.jsx",               // line 12: the keys of line 1, spelt otherwise
        "Ctrl+Alt+S\t/s\tnul\\x00.jsx",        // line 13
        "Ctrl\t/s\tmodifier alone.jsx",        // line 14
    };
    std::string content = "Ctrl+Alt+J\t/s\ta.jsx\n";
    for (const std::string& line : damaged)
        content += line + "\n";
    content += "\nAlt+ctrl+t\t/s\tTools/t.jsx\r\n"; // a blank line, then a good one in another spelling
    dir.file("korvane-shortcuts", content);

    std::vector<std::string> problems;
    ShortcutTable table = read(&problems);
    EXPECT_EQ(table.Entries(),
              (std::vector<Shortcut>{{"Ctrl+Alt+J", "/s", "a.jsx"}, {"Ctrl+Alt+T", "/s", "Tools/t.jsx"}}));
    ASSERT_EQ(problems.size(), std::size(damaged));
    for (std::size_t k = 0; k < problems.size(); ++k)
        EXPECT_EQ(problems[k].rfind("line " + std::to_string(k + 2) + " skipped: ", 0), 0u) << problems[k];

    // A change rewrites the file: the shortcuts first, then the damaged lines as they were.
    table.Assign("/s", "c.jsx", "F6");
    write(table);
    std::string expected = "Ctrl+Alt+J\t/s\ta.jsx\nCtrl+Alt+T\t/s\tTools/t.jsx\nF6\t/s\tc.jsx\n";
    for (const std::string& line : damaged)
        expected += line + "\n";
    EXPECT_EQ(text(), expected);
}

TEST_F(ShortcutsFile, AMissingFileIsAnEmptyTableAndAnUnreadableOneSaysWhy) {
    std::vector<std::string> problems;
    std::string why;
    EXPECT_TRUE(read(&problems, &why).Entries().empty());
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(why, "");

    dir.folder("korvane-shortcuts"); // a folder in its place: not read, not replaced
    EXPECT_TRUE(read(&problems, &why).Entries().empty());
    EXPECT_NE(why, "");
    ShortcutTable table;
    table.Assign("/s", "a.jsx", "F5");
    fw::FolderItem target = file();
    why.clear();
    EXPECT_FALSE(table.Write(target, &why));
    EXPECT_NE(why, "");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "korvane-shortcuts").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(ShortcutTableRules, KeysBelongToOneScriptPerFolderAndFoldersAreKeptApart) {
    ShortcutTable table;
    EXPECT_EQ(table.Assign("/one", "a.jsx", "F5"), "");
    EXPECT_EQ(table.Assign("/two", "a.jsx", "F5"), ""); // another folder: no conflict
    EXPECT_EQ(table.Assign("/one", "Tools/b.jsx", "F6"), "");
    EXPECT_EQ(table.KeysOf("/one", "Tools/b.jsx"), "F6");
    EXPECT_EQ(table.ScriptOf("/one", "F6"), "Tools/b.jsx");
    EXPECT_EQ(table.ScriptOf("/one", "F7"), "");

    // F5 moves from a.jsx to b.jsx in /one, and b.jsx gives up F6; /two keeps its F5.
    EXPECT_EQ(table.Assign("/one", "Tools/b.jsx", "F5"), "a.jsx");
    EXPECT_EQ(table.KeysOf("/one", "a.jsx"), "");
    EXPECT_EQ(table.ScriptOf("/one", "F6"), "");
    EXPECT_EQ(table.KeysOf("/two", "a.jsx"), "F5");
    EXPECT_EQ(table.InFolder("/one"), (std::vector<Shortcut>{{"F5", "/one", "Tools/b.jsx"}}));

    // Giving a script the keys it has already is no conflict.
    EXPECT_EQ(table.Assign("/one", "Tools/b.jsx", "F5"), "");

    EXPECT_TRUE(table.Remove("/one", "Tools/b.jsx"));
    EXPECT_FALSE(table.Remove("/one", "Tools/b.jsx"));
    EXPECT_TRUE(table.InFolder("/one").empty());
    EXPECT_EQ(table.InFolder("/two").size(), 1u);
}

TEST(ShortcutTableRules, ScriptPathsNameAScriptOfTheFolderOrOfOneOfItsFolders) {
    for (const char* usable : {"a.jsx", "Tools/a.jsx", ".hidden/x", "Tools/.x", "a b/c d", "…/…"})
        EXPECT_TRUE(settings::UsableRelativePath(usable)) << usable;
    for (const char* unusable : {"", "/a.jsx", "Tools/", "a//b", "a/b/c", ".", "..", "../a", "Tools/.."})
        EXPECT_FALSE(settings::UsableRelativePath(unusable)) << unusable;
}

} // namespace
} // namespace korvane::test
