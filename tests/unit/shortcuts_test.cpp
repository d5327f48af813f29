// The shortcuts file: its escapes, a round trip of any path, damaged lines, and the table's rules.
#include "framework/Keys.h"
#include "settings/Shortcuts.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        {"\xff\xfe", "\\xFF\\xFE"},                               // never UTF-8
        {"caf\xc3", "caf\\xC3"},                                  // a sequence cut short at the end
        {"\xc3(", "\\xC3("},                                      // a lead byte without its continuation
        {"\xc0\xaf", "\\xC0\\xAF"},                               // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                      // a surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},             // above U+10FFFF
        {"\xc2\x85", "\\xC2\\x85"},                               // U+0085, a C1 control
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
        "Ctrl+Alt+K\t/s\ttwo\ttabs too many", // line 2
        "Ctrl+Alt+L\t/s",                     // line 3
        "Ctrl+Alt+M\t/s\tbad\\qescape.jsx",   // line 4
        "Ctrl+Alt+\t/s\tno key.jsx",          // line 5
        "Ctrl+K, Ctrl+J\t/s\ttwo chords.jsx", // line 6
        "Ctrl+Alt+N\trelative/folder\ta.jsx", // line 7
        "Ctrl+Alt+O\t/s\t/abs.jsx",           // line 8
        "Ctrl+Alt+P\t/s\tone/two/three.jsx",  // line 9
        "Ctrl+Alt+Q\t/s\t../up.jsx",          // line 10
        "Ctrl+Alt+R\t/s\ta.jsx",              // line 11: a.jsx has keys on line 1
        "ctrl+alt+j\t/s\tb.jsx",              // line 12: the keys of line 1, spelt otherwise
        "Ctrl+Alt+S\t/s\tnul\\x00.jsx",       // line 13
        "Ctrl\t/s\tmodifier alone.jsx",       // line 14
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

TEST_F(ShortcutsFile, ReservedKeysAreSkippedInAnySpellingAndKeptForTheNextWrite) {
    dir.file("korvane-shortcuts", "ctrl+q\t/s\ta.jsx\nCtrl+Alt+J\t/s\tb.jsx\nCtrl+O\t/s\tc.jsx\n");
    std::vector<std::string> problems;
    ShortcutTable table =
        ShortcutTable::Read(file(), fw::CanonicalKeys, &problems, nullptr, nullptr, {"Ctrl+Q", "Ctrl+O"});
    EXPECT_EQ(table.Entries(), (std::vector<Shortcut>{{"Ctrl+Alt+J", "/s", "b.jsx"}}));
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "line 1 skipped: the keys are the palette's own (a menu item's or a button's)",
                            "line 3 skipped: the keys are the palette's own (a menu item's or a button's)"}));
    write(table);
    EXPECT_EQ(text(), "Ctrl+Alt+J\t/s\tb.jsx\nctrl+q\t/s\ta.jsx\nCtrl+O\t/s\tc.jsx\n");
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

// A file larger than the reader takes: the line the limit cuts is never acted on, and the file is
// never replaced by the part that was read.
TEST_F(ShortcutsFile, AFileOverTheLimitIsUsedOnlyWhereWholeAndNeverSavedOver) {
    const std::string first = "Ctrl+Alt+J\t/s\ta.jsx\n";
    const std::string crossing = "Ctrl+Alt+K\t/s\tb.jsx\n";
    std::string content = first;
    // Blank lines up to where the limit falls inside "b.jsx", after "b.js".
    content.append(ShortcutTable::kMaxFileBytes - content.size() - (crossing.size() - 2), '\n');
    content += crossing + "Ctrl+Alt+L\t/s\tc.jsx\n";
    dir.file("korvane-shortcuts", content);

    std::string why;
    ShortcutTable table = read(nullptr, &why);
    EXPECT_EQ(table.Entries(), (std::vector<Shortcut>{{"Ctrl+Alt+J", "/s", "a.jsx"}}));
    EXPECT_EQ(table.ScriptOf("/s", "Ctrl+Alt+K"), "");
    EXPECT_NE(why, "");
    EXPECT_FALSE(table.Whole());

    table.Assign("/s", "d.jsx", "F6");
    fw::FolderItem target = file();
    why.clear();
    EXPECT_FALSE(table.Write(target, &why));
    EXPECT_NE(why, "");
    EXPECT_TRUE(text() == content) << "the file was replaced";
}

TEST_F(ShortcutsFile, DamagedLinesGoBackByteForByteWithTheirLineBreaks) {
    const std::string damaged[] = {
        "Ctrl+Alt+K\t/s\t" + std::string(100 * 1024, 'x') + "\ttoo many fields\n", // longer than a text line
        "Ctrl+Alt+L\t/s\r\n",                                                      // its CR too
        "Ctrl+Alt+M\t/s\tbad\\qescape.jsx\r",                                      // a lone CR ends it
        "not a shortcut at all",                                                   // the last, no line break
    };
    std::string content = "Ctrl+Alt+J\t/s\ta.jsx\n";
    for (const std::string& line : damaged)
        content += line;
    dir.file("korvane-shortcuts", content);
    std::vector<std::string> problems;
    ShortcutTable table = read(&problems);
    EXPECT_EQ(problems.size(), std::size(damaged));

    table.Assign("/s", "c.jsx", "F6");
    write(table);
    std::string expected = "Ctrl+Alt+J\t/s\ta.jsx\nF6\t/s\tc.jsx\n";
    for (const std::string& line : damaged)
        expected += line;
    EXPECT_TRUE(text() == expected + "\n") << "the damaged lines did not come back as they were";
}

// Whatever a file holds, reading it, writing the table and reading that gives the same table, and
// writing it again gives the same bytes: nothing the reader takes is written in a form it refuses.
TEST_F(ShortcutsFile, LoadSaveLoadGivesTheSameTable) {
    std::vector<std::string> files = {
        "Ctrl+Alt+\\x00\t/s\ta.jsx\n", // keys ending in NUL
        "Ctrl+Alt+\\x01\t/s\ta.jsx\n",
        "Ctrl+\\t\t/s\ta.jsx\n",
        "Ctrl+Alt+\\xC2\\x85\t/s\ta.jsx\n",
        "Ctrl+Alt+\\x7F\t/s\ta.jsx\n",
        "Ctrl+Alt+J\t/s\ta.jsx\nctrl+alt+j\t/t\ta.jsx\nF5\t/s\ta.jsx\r\n",
    };
    // And files made of the pieces that matter to the reader, in many orders.
    const std::vector<std::string> pieces = {
        "Ctrl+Alt+J", "F5",   "Alt+",  "Ctrl+\\x00", "Meta+1", "\\x00", "\\xFF", "\\",     "\\t",
        "\\n",        "\t",   "\r",    "\n",         "/s",     "/",     "a.jsx", "T/b.js", "..",
        ".",          "\xff", "\xc3(", "あ",         "%",      "x",     "\\x0",
    };
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int n = 0; n < 120; ++n) {
        std::string file;
        for (int k = next() % 24; k > 0; --k)
            file += pieces[next() % pieces.size()];
        files.push_back(file);
    }
    for (const std::string& content : files) {
        dir.file("korvane-shortcuts", content);
        ShortcutTable first = read();
        write(first);
        const std::string written = text();
        ShortcutTable second = read();
        EXPECT_EQ(second.Entries(), first.Entries()) << written;
        write(second);
        EXPECT_TRUE(text() == written) << written;
    }
}

// Reading stops when asked (a quit request), and what was read then is not saved over the file.
TEST_F(ShortcutsFile, AStoppedReadingIsNotWholeAndNotSavedOver) {
    std::string content;
    for (int n = 0; n < 20000; ++n)
        content += "F5\t/s" + std::to_string(n) + "\ta.jsx\n";
    dir.file("korvane-shortcuts", content);
    int asked = 0;
    ShortcutTable table =
        ShortcutTable::Read(file(), fw::CanonicalKeys, nullptr, nullptr, [&asked] { return ++asked > 1; });
    EXPECT_GT(table.Entries().size(), 0u);
    EXPECT_LT(table.Entries().size(), 20000u);
    EXPECT_FALSE(table.Whole());
    fw::FolderItem target = file();
    std::string why;
    EXPECT_FALSE(table.Write(target, &why));
    EXPECT_TRUE(text() == content);
}

// A save killed before it could put its file in place leaves a copy beside the file; the next start
// takes it away, and leaves alone a save under way and files that only look alike.
TEST_F(ShortcutsFile, CopiesLeftByKilledSavesGoAtTheNextStart) {
    dir.file("korvane-shortcuts", "F5\t/s\told.jsx\n");
    dir.file("korvane-shortcuts.backup", "kept");
    dir.file(".korvane-shortcuts.saving-a.b.c.", "kept");
    for (int round = 0; round < 3; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fw::FolderItem target = file();
            fw::TextOutputStreamRef output = target.CreateTextFile();
            output->WriteLine(std::string(1 << 20, 'x'));
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    auto names = [this] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            found.insert(entry.path().filename().string());
        return found;
    };
    EXPECT_EQ(names().size(), 6u) << "each killed save left its copy";

    fw::FolderItem target = file();
    fw::TextOutputStreamRef underWay = target.CreateTextFile();
    underWay->WriteLine("F6\t/s\tnew.jsx");
    file().RemoveUnfinishedSaves();
    EXPECT_EQ(names().size(), 4u); // the file, the two look-alikes, the save under way
    ASSERT_TRUE(underWay->Close());
    EXPECT_EQ(names(), (std::set<std::string>{"korvane-shortcuts", "korvane-shortcuts.backup",
                                              ".korvane-shortcuts.saving-a.b.c."}));
    EXPECT_EQ(text(), "F6\t/s\tnew.jsx\n");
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
