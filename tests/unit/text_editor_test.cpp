// The desktop's text editor: which desktop entry is chosen for plain text, and how its Exec line
// takes the path.
#include "platform/linux/TextEditor.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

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

TEST_F(EditorLookup, NoEditorForPlainTextIsNoCommandNotTheScriptsOwnApplication) {
    entry("runner.desktop", "Exec=" + runner + " %f\n");
    root.file("config/mimeapps.list", "[Default Applications]\napplication/javascript=runner.desktop\n");
    root.file("usr/applications/mimeinfo.cache", "[MIME Cache]\napplication/javascript=runner.desktop;\n");
    EXPECT_EQ(TextEditorCommand("/s/a.js"), std::nullopt);
}

} // namespace
} // namespace korvane::test
