// The command line: what answers and ends the program, what is an error, and what is left for Qt.
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

using Arguments = std::vector<std::string>;

// Each argument is wrapped in brackets so a failing case shows where words begin and end: {"a",
// ""} gives "[a][]".
std::string Joined(const Arguments& arguments) {
    std::string text;
    for (const std::string& argument : arguments)
        text += "[" + argument + "]";
    return text;
}

// None of these lines sets an exit status or prints anything, so the program goes on to start. The
// cases include an empty list with no argv[0], a bare "--", one- and two-dash forms of Qt's
// options, and values given with "=".
TEST(CommandLine, StartsThePaletteWithNoOptionsOrOnlyQtsOwn) {
    const Arguments cases[] = {
        {},
        {"korvane"},
        {"/usr/bin/korvane", "--"},
        {"korvane", "-platform", "offscreen"},
        {"korvane", "--platform", "xcb"},
        {"korvane", "-platformpluginpath", "/opt/plugins", "-platformtheme", "gtk3"},
        {"korvane", "-display", ":1"},
        {"korvane", "-style", "fusion"},
        {"korvane", "-style=fusion", "--stylesheet=/tmp/a.qss"},
        {"korvane", "-qwindowgeometry", "180x420+100+60", "-geometry", "180x420"},
        {"korvane", "-qwindowtitle", "パレット", "-title", "t", "-qwindowicon", "i", "-icon", "i"},
        {"korvane", "-name", "palette", "-visual", "0x21"},
        {"korvane", "-session", "1234_5678", "-plugin", "evdevtablet"},
        {"korvane", "-reverse", "-widgetcount", "-testability", "-nograb", "-dograb"},
        {"korvane", "-qmljsdebugger=port:3768"},
        // Qt takes the word after an option that wants a value as that value, whatever it looks like.
        {"korvane", "-qwindowtitle", "--version"},
    };
    for (const Arguments& arguments : cases) {
        CommandLineOutcome outcome = ParseCommandLine(arguments);
        EXPECT_FALSE(outcome.exitStatus.has_value()) << Joined(arguments);
        EXPECT_EQ(outcome.out, "") << Joined(arguments);
        EXPECT_EQ(outcome.err, "") << Joined(arguments);
    }
}

TEST(CommandLine, VersionAndHelpAnswerOnStandardOutputWithStatusZero) {
    // KORVANE_PROJECT_VERSION comes from the build, so the expected line follows whatever version
    // is built.
    const std::string version = std::string("korvane ") + KORVANE_PROJECT_VERSION + "\n";
    struct Case {
        Arguments arguments;
        bool help;                // else the version
        bool listsToolkitOptions; // the help lists Qt's options too
    } cases[] = {
        {{"korvane", "--version"}, false, false},
        {{"korvane", "-v"}, false, false},
        {{"korvane", "-style", "fusion", "--version"}, false, false},
        {{"korvane", "--help"}, true, false},
        {{"korvane", "-h"}, true, false},
        {{"korvane", "--version", "--help"}, true, false}, // help wins, in either order
        {{"korvane", "--help", "-v"}, true, false},
        {{"korvane", "--help-all"}, true, true},
    };
    // Every case ends with kExitSuccess and an empty stderr. A Qt option with its value placed
    // before --version is passed over without stopping the answer.
    for (const Case& c : cases) {
        CommandLineOutcome outcome = ParseCommandLine(c.arguments);
        const std::string name = Joined(c.arguments);
        EXPECT_EQ(outcome.exitStatus, kExitSuccess) << name;
        EXPECT_EQ(outcome.err, "") << name;
        if (!c.help) {
            EXPECT_EQ(outcome.out, version) << name;
            continue;
        }
        // rfind at position 0 finds the text only at the start, so this checks that the help opens
        // with the usage line.
        EXPECT_EQ(outcome.out.rfind("Usage: korvane [options]\n", 0), 0u) << name << "\n" << outcome.out;
        // The help must name both answering options, both environment variables and both file
        // names.
        for (const char* word : {"--help", "--version", "KORVANE_BRIDGE", "KORVANE_VOLUME", "korvane.pref", "korvane-shortcuts"})
            EXPECT_NE(outcome.out.find(word), std::string::npos) << name << " lacks " << word;
        // Qt's own options appear only with --help-all; plain --help leaves them out.
        for (const char* word : {"--platform <name[:options]>", "--display <host:screen>", "--reverse"})
            EXPECT_EQ(outcome.out.find(word) != std::string::npos, c.listsToolkitOptions)
                << name << ": " << word;
    }
}

// Every usage error exits with kExitUsage, prints nothing on stdout, and writes one reason line
// prefixed "korvane: " plus a hint line.
TEST(CommandLine, UsageErrorsSayWhyOnStandardErrorWithStatusTwo) {
    struct Case {
        Arguments arguments;
        const char* why;
    } cases[] = {
        {{"korvane", "--bogus"}, "Unknown option 'bogus'."},
        {{"korvane", "-x"}, "Unknown option 'x'."},
        {{"korvane", "-hv"}, "Unknown option 'hv'."}, // one-dash words are whole options, as Qt's are
        {{"korvane", "--platform"}, "Missing value after '--platform'."},
        {{"korvane", "-style"}, "Missing value after '-style'."},
        {{"korvane", "--version=2"}, "Unexpected value after '--version'."},
        {{"korvane", "/home/me/scripts"}, "Unexpected argument '/home/me/scripts'."},
        {{"korvane", "-platform", "offscreen", "スクリプト"}, "Unexpected argument 'スクリプト'."},
        {{"korvane", "--", "--version"}, "Unexpected argument '--version'."},
        {{"korvane", "--bogus", "--version"}, "Unknown option 'bogus'."}, // an error outranks an answer
    };
    // The cases cover these rules. "-hv" is not split into -h and -v. Any word after "--" is a
    // plain argument, so --version there is refused. An option that wants a value fails when it is
    // last. A value given with "=" to an option that takes none is refused.
    for (const Case& c : cases) {
        CommandLineOutcome outcome = ParseCommandLine(c.arguments);
        const std::string name = Joined(c.arguments);
        EXPECT_EQ(outcome.exitStatus, kExitUsage) << name;
        EXPECT_EQ(outcome.out, "") << name;
        EXPECT_EQ(outcome.err,
                  std::string("korvane: ") + c.why + "\nTry 'korvane --help' for more information.\n")
            << name;
    }
}

} // namespace
} // namespace korvane::test
