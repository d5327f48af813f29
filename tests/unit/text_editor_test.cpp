// The desktop's text editor: which desktop entry is chosen for plain text, and how its Exec line
// takes the path.
#include "platform/linux/TextEditor.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::test {
namespace {

using fw::linuxplatform::ExpandExec;
using fw::linuxplatform::TextEditorCommand;
using Args = std::vector<std::string>;

TEST(TextEditor, ExecLinesTakeThePathAsOneArgument) {
    const std::string path = "/s/my \"tools\"/a b%f.jsx";
    struct Case {
        const char* exec;
        std::optional<Args> expected;
    } cases[] = {
        {"gedit %U", Args{"gedit", "file:///s/my%20%22tools%22/a%20b%25f.jsx"}},
        {"\"/opt/My Editor/ed\" --new %f", Args{"/opt/My Editor/ed", "--new", path}},
        {"kate -b %F %i %c %k", Args{"kate", "-b", path}},
        {"ed", Args{"ed", path}}, // names no file: the path comes last
        {"x --title=%c %%f", Args{"x", "--title=", "%f", path}},
        {"\"a \\\"q\\\" b\" %f", Args{"a \"q\" b", path}},
        {"broken \"quote %f", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandExec(c.exec, path), c.expected) << c.exec;
}

// Exec values as a desktop file holds them, with the file's string escapes and the line's quoting;
// a file name never becomes part of an argument another program could read as command text.
TEST(TextEditor, ExecLinesFollowTheQuotingRulesAndNeverPasteTheFileIntoAnArgument) {
    const std::string path = "/s/a;touch PWNED.jsx";
    const fw::linuxplatform::DesktopEntryFacts entry{"Editor", "accessories-text-editor",
                                                     "/usr/share/applications/ed.desktop"};
    struct Case {
        const char* exec;
        std::optional<Args> expected;
    } cases[] = {
        // The file's code inside quotes, or inside a longer argument: the entry cannot be used.
        {"sh -c \"editor %f\"", std::nullopt},
        {"sh -c \"editor %U\"", std::nullopt},
        {"sh -c editor%f", std::nullopt},
        {"editor --file=%f", std::nullopt},
        {"%f", std::nullopt}, // the file in the program's place
        {"editor %f %u", std::nullopt},
        {"editor %x %f", std::nullopt}, // a code the rules do not know
        {"editor %i%f", std::nullopt},
        {"editor \"%c\" %f", std::nullopt},
        // The path as a whole argument, which the program receives as data.
        {"sh -c \"editor \\\"\\\\$1\\\"\" sh %f", Args{"sh", "-c", "editor \"$1\"", "sh", path}},
        // Inside quotes "\\" is one backslash after both levels of escapes; \" \$ \` as the rules say.
        {"\"x\\\\\\\\y\" %f", Args{"x\\y", path}},
        {"\"q\\\"q\" %f", Args{"q\"q", path}},
        {"\"a\\$b\\`c\" %f", Args{"a$b`c", path}},
        {"\"100% \\z\" %f", Args{"100% \\z", path}},
        {"ed \"%%\" %f", Args{"ed", "%", path}},
        {"ed\\s-x %f", Args{"ed", "-x", path}},
        // %i, %c and %k as the rules say; the deprecated codes give nothing.
        {"ed %i --name=%c %k %f", Args{"ed", "--icon", "accessories-text-editor", "--name=Editor",
                                       "/usr/share/applications/ed.desktop", path}},
        {"ed %d %D %n %N %v %m %f", Args{"ed", path}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandExec(c.exec, path, entry), c.expected) << c.exec;
}

// A desktop of our own: XDG folders in a temp dir, and programs that exist.
class EditorLookup : public ::testing::Test {
protected:
    EditorLookup() {
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "etc").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "usr").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        editor = root.script("bin/editor", "exit 0\n");
        runner = root.script("bin/runner", "exit 0\n");
    }
    void entry(const std::string& id, const std::string& body) {
        root.file("usr/applications/" + id, "[Desktop Entry]\nType=Application\n" + body);
    }

    TempDir root;
    std::string editor;
    std::string runner;
};

TEST_F(EditorLookup, TheDefaultForPlainTextWinsOverWhatRunsScripts) {
    entry("runner.desktop", "Exec=" + runner + " %f\n");
    entry("term.desktop", "Exec=" + editor + " %f\nTerminal=true\n");
    entry("hidden.desktop", "Exec=" + editor + " %f\nHidden=true\n");
    entry("gone.desktop", "Exec=/nonexistent/editor %f\n");
    entry("editor.desktop", "Name=Editor\nExec=" + editor + " --new-window %f\n");
    root.file("config/mimeapps.list", "[Default Applications]\napplication/javascript=runner.desktop\n"
                                      "application/x-javascript=runner.desktop\n"
                                      "text/plain=missing.desktop;term.desktop;hidden.desktop;gone.desktop;"
                                      "editor.desktop;\n");
    EXPECT_EQ(TextEditorCommand("/s/a.jsx"), (Args{editor, "--new-window", "/s/a.jsx"}));
}

TEST_F(EditorLookup, WithoutADefaultAnApplicationThatTakesPlainTextIsUsed) {
    entry("runner.desktop", "Exec=" + runner + " %f\n");
    entry("editor.desktop", "Exec=" + editor + " %u\n");
    root.file("usr/applications/mimeinfo.cache",
              "[MIME Cache]\napplication/javascript=runner.desktop;\ntext/plain=editor.desktop;\n");
    EXPECT_EQ(TextEditorCommand("/s/a.js"), (Args{editor, "file:///s/a.js"}));
}

TEST_F(EditorLookup, AnEntryThatWouldPasteTheFileIntoAShellLineIsPassedOver) {
    entry("shell.desktop", "Exec=sh -c \"" + runner + " %f\"\n");
    entry("editor.desktop", "Exec=" + editor + " %F\n");
    root.file("config/mimeapps.list", "[Default Applications]\ntext/plain=shell.desktop;editor.desktop;\n");
    EXPECT_EQ(TextEditorCommand("/s/a;b.jsx"), (Args{editor, "/s/a;b.jsx"}));
}

TEST_F(EditorLookup, AnAssociationRemovedByAListCountsNoMoreInTheListsAfterIt) {
    entry("a.desktop", "Exec=" + editor + " --a %f\n");
    entry("b.desktop", "Exec=" + editor + " --b %f\n");
    entry("c.desktop", "Exec=" + editor + " --c %f\n");
    struct Case {
        const char* what;
        std::string userList;   // $XDG_CONFIG_HOME/mimeapps.list
        std::string systemList; // $XDG_CONFIG_DIRS/mimeapps.list
        std::string cache;      // text/plain in mimeinfo.cache
        const char* chosen;     // the option the chosen entry gives
    } cases[] = {
        {"removed from what the entries declare", "[Removed Associations]\ntext/plain=a.desktop;\n", "",
         "a.desktop;b.desktop;", "--b"},
        {"removed from a list after it", "[Removed Associations]\ntext/plain=a.desktop;\n",
         "[Added Associations]\ntext/plain=a.desktop;c.desktop;\n", "b.desktop;", "--c"},
        {"a list's removal does not reach a list before it", "[Added Associations]\ntext/plain=a.desktop;\n",
         "[Removed Associations]\ntext/plain=a.desktop;\n", "b.desktop;", "--a"},
        {"nor a default the user chose before it", "[Default Applications]\ntext/plain=a.desktop;\n",
         "[Removed Associations]\ntext/plain=a.desktop;\n", "b.desktop;", "--a"},
        {"a default below the removal goes too", "[Removed Associations]\ntext/plain=a.desktop;\n",
         "[Default Applications]\ntext/plain=a.desktop;\n", "c.desktop;", "--c"},
    };
    for (const Case& c : cases) {
        root.file("config/mimeapps.list", c.userList);
        root.file("etc/mimeapps.list", c.systemList);
        root.file("usr/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=" + c.cache + "\n");
        EXPECT_EQ(TextEditorCommand("/s/a.js"), (Args{editor, c.chosen, "/s/a.js"})) << c.what;
    }
}

// A FIFO, a device or a huge file where a list or an entry should be: not read, and the next one is
// tried. (Reading a FIFO with no writer would block for good; /dev/zero would never end.)
TEST_F(EditorLookup, ListsAndEntriesAreReadOnlyWhenTheyAreRegularFilesOfASaneSize) {
    entry("editor.desktop", "Exec=" + editor + " %f\n");
    root.folder("usr/applications");
    ASSERT_EQ(::mkfifo((root / "usr/applications/fifo.desktop").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", root / "usr/applications/zero.desktop");
    root.file("usr/applications/huge.desktop",
              "[Desktop Entry]\nType=Application\nExec=" + runner + " %f\n" + std::string(5 << 20, '#'));
    root.folder("config");
    ASSERT_EQ(::mkfifo((root / "config/mimeapps.list").c_str(), 0600), 0);
    root.folder("etc");
    std::filesystem::create_symlink("/dev/zero", root / "etc/mimeapps.list");
    root.file("usr/applications/mimeinfo.cache",
              "[MIME Cache]\ntext/plain=fifo.desktop;zero.desktop;huge.desktop;editor.desktop;\n");
    // Run apart, so that a reader that blocks ends the test instead of hanging it.
    EXPECT_EXIT(
        {
            ::alarm(20);
            std::optional<Args> command = TextEditorCommand("/s/a.js");
            std::exit(command == Args{editor, "/s/a.js"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EditorLookup, NoEditorForPlainTextIsNoCommandNotTheScriptsOwnApplication) {
    entry("runner.desktop", "Exec=" + runner + " %f\n");
    root.file("config/mimeapps.list", "[Default Applications]\napplication/javascript=runner.desktop\n");
    root.file("usr/applications/mimeinfo.cache", "[MIME Cache]\napplication/javascript=runner.desktop;\n");
    EXPECT_EQ(TextEditorCommand("/s/a.js"), std::nullopt);
}

} // namespace
} // namespace korvane::test
