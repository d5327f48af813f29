// Which host runs a file, as the palette's list of hosts answers it: the helper scripts' host, and
// two desktop hosts that share Python files (Inkscape's effects, GIMP 3's scripts). The name's
// extension decides, letter case ignored; where two hosts run the extension, the file's imports, and
// then the host last seen in front.
#include "tests/support/Palette.h"

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

class WhichHost : public ::testing::Test {
protected:
    WhichHost() {
        std::vector<std::unique_ptr<bridge::Host>> hosts;
        hosts.push_back(std::make_unique<RecordingHost>(world, RecordingHost::Inkscape()));
        hosts.push_back(std::make_unique<RecordingHost>(world, RecordingHost::Gimp()));
        runtime = std::make_unique<Runtime>(std::make_unique<RecordingPlatform>(world),
                                            std::make_unique<RecordingService>(world), std::move(hosts));
    }
    bridge::Hosts& hosts() { return runtime->Hosts(); }
    // The name of the host that runs the file, "" for none.
    std::string hostFor(const std::string& name, const std::string& path = "/nowhere") {
        bridge::Host* host = hosts().ForFile(name, path);
        return host != nullptr ? std::string(host->Name()) : std::string();
    }
    void inFront(const char* front) { hosts().SeenInFront(*hosts().InFront(front)); }

    World world;
    TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

TEST_F(WhichHost, TheExtensionDecidesWithoutRegardToCaseAndOnlyTheLastOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"Run.SCPT", "Illustrator"},
        {"x.Js", "Illustrator"},
        {"a.jsx", "Illustrator"},
        {"js", "Illustrator"},
        {"Tool.app", "Illustrator"},
        {"a.jsx.scpt", "Illustrator"},
        {"notes.", ""},
        {"a.scpt.bak", ""},
        {"", ""},
        {"archive.tar.gz", ""},
        {"py", ""},
        {"scm", ""},
        {"Effect.py", "Inkscape"},
        {"b.PY", "Inkscape"},
        {"v1.2.py", "Inkscape"},
        {"a.scm.py", "Inkscape"},
        {"x.py.scm", "GIMP"},
        {"1.0.2 色を反転.SCM", "GIMP"},
        {"invert.py.bak", ""},
        {"shape.jsx.py", "Inkscape"},
        {".py", "Inkscape"},
    };
    for (auto [name, host] : cases) {
        EXPECT_EQ(hostFor(name), host) << name;
        EXPECT_EQ(hosts().AnyRunsByName(name), host[0] != '\0') << name;
    }
}

TEST_F(WhichHost, APythonFileGoesToTheHostItImportsElseToThePythonHostLastInFront) {
    const std::string effect = dir.file("effect.py", "#!/usr/bin/env python3\nimport inkex\n");
    const std::string plugin = dir.file("plugin.py", "import sys\nfrom gi.repository import Gimp\n");
    const std::string plain = dir.file("plain.py", "print('hello')\n");
    // Before either was in front, the one added first.
    EXPECT_EQ(hostFor("plain.py", plain), "Inkscape");
    for (const char* front : {"Gimp", "Inkscape", "Gimp"}) {
        SCOPED_TRACE(front);
        inFront(front);
        EXPECT_EQ(hostFor("effect.py", effect), "Inkscape");
        EXPECT_EQ(hostFor("plugin.py", plugin), "GIMP");
        EXPECT_EQ(hostFor("plain.py", plain), std::string(front) == "Gimp" ? "GIMP" : "Inkscape");
    }
    // Another host in front does not change which of the two ran last.
    inFront("Illustrator");
    EXPECT_EQ(hostFor("plain.py", plain), "GIMP");
    // A file that cannot be read says nothing of itself.
    EXPECT_EQ(hostFor("gone.py", dir / "gone.py"), "GIMP");
}

TEST(PythonImports, AreReadFromImportStatementsAtTheStartOfALine) {
    const std::pair<const char*, bool> cases[] = {
        {"import inkex\n", true},
        {"import inkex.paths\n", true},
        {"import os, inkex.elements as e\n", true},
        {"import\tinkex", true},
        {"from inkex import EffectExtension\n", true},
        {"from inkex.paths import Path\n", true},
        {"if True:\n    import inkex\n", true},
        {"# import inkex\n", false},
        {"import inkexx\n", false},
        {"import os.inkex\n", false},
        {"from os import inkex\n", false},
        {"importinkex\n", false},
        {"x = 'import inkex'\n", false},
        {"", false},
    };
    for (auto [source, imports] : cases)
        EXPECT_EQ(bridge::SourceImports(source, "inkex"), imports) << source;
}

} // namespace
} // namespace korvane::test
