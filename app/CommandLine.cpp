// The command line, read with Qt's parser before any application object exists.
#include "app/CommandLine.h"

#include "app/Version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

namespace korvane {
namespace {

// The options that Qt's application object and its X11 platform plugin take out of argv themselves
// (Qt 6.4: QCoreApplication, QGuiApplication, QApplication, xcb). The palette reads its command line
// before that object exists, so these are accepted here and left in argv for it. Qt also takes
// "-style=NAME" and "-stylesheet=FILE"; the parser reads those as the value forms of the same options.
struct ToolkitOption {
    const char* name;
    const char* valueName; // nullptr: a flag
    const char* description;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", "name[:options]", "The platform plugin, e.g. xcb or offscreen."},
    {"platformpluginpath", "path", "Where to look for platform plugins."},
    {"platformtheme", "name", "The platform theme."},
    {"plugin", "name", "An input plugin to load as well."},
    {"display", "host:screen", "The X display to use instead of $DISPLAY."},
    {"qwindowgeometry", "geometry", "Size and place of the first window, WxH+X+Y."},
    {"geometry", "geometry", "The same as -qwindowgeometry (X11)."},
    {"qwindowtitle", "title", "Title of the first window."},
    {"title", "title", "The same as -qwindowtitle (X11)."},
    {"qwindowicon", "icon", "Icon of the windows."},
    {"icon", "icon", "The same as -qwindowicon (X11)."},
    {"name", "name", "The instance part of the windows' WM_CLASS (X11)."},
    {"visual", "id", "The X visual to use (X11)."},
    {"style", "style", "The widget style, e.g. Fusion."},
    {"stylesheet", "file", "A Qt style sheet to apply."},
    {"session", "id", "The session to restore."},
    {"qmljsdebugger", "settings", "Settings for Qt's QML debugger."},
    {"reverse", nullptr, "Lay out from right to left."},
    {"widgetcount", nullptr, "Print the number of widgets left at the end."},
    {"testability", nullptr, "Load Qt's testability plugin."},
    {"nograb", nullptr, "Never grab the mouse or the keyboard (X11)."},
    {"dograb", nullptr, "Grab even when running under a debugger (X11)."},
};

constexpr const char* kDescription =
    "Korvane: a floating palette that lists a folder of scripts for the vector-graphics host\n"
    "and has the host run one on double-click.";

// QCommandLineParser offers no epilogue; this follows its own text.
constexpr const char* kEpilogue =
    "\n"
    "Environment:\n"
    "  KORVANE_BRIDGE  A folder of helper programs (168-getAiVer ... 172-gojs,\n"
    "                  appleevent) that serve the palette instead of the host.\n"
    "  KORVANE_VOLUME  The folder that stands for the boot volume (default: /).\n"
    "\n"
    "Files:\n"
    "  $XDG_CONFIG_HOME/korvane.pref (else ~/.config/korvane.pref)\n"
    "                  The palette's bounds and script folder, five lines.\n"
    "  $XDG_CONFIG_HOME/korvane-shortcuts\n"
    "                  The scripts' keyboard shortcuts, one line each.\n"
    "\n"
    "See korvane(1).\n";

struct Options {
    QCommandLineOption help;
    QCommandLineOption version;
};

// Builds the parser; the toolkit's options are listed in the help only when `listToolkitOptions`.
Options AddOptions(QCommandLineParser& parser, bool listToolkitOptions) {
    // Qt's own options are single-dash words (-platform); read every "-word" as a long option, so
    // that -h and -v still answer and "-platform" is not taken for -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    Options options{parser.addHelpOption(), parser.addVersionOption()};
    for (const ToolkitOption& toolkit : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(toolkit.name), QString::fromUtf8(toolkit.description));
        if (toolkit.valueName != nullptr)
            option.setValueName(QString::fromLatin1(toolkit.valueName));
        if (!listToolkitOptions)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    return options;
}

std::string HelpText(bool listToolkitOptions) {
    QCommandLineParser parser;
    AddOptions(parser, listToolkitOptions);
    // Without an application object Qt cannot know the program's name and writes a placeholder.
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("korvane"));
    return text.toStdString() + kEpilogue;
}

CommandLineOutcome UsageError(const QString& why) {
    return {
        kExitUsage, {}, "korvane: " + why.toStdString() + "\nTry 'korvane --help' for more information.\n"};
}

} // namespace

CommandLineOutcome ParseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return {}; // an exec with no argv at all: nothing asked
    QStringList list;
    for (const std::string& argument : arguments)
        list.append(QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size())));

    QCommandLineParser parser;
    const Options options = AddOptions(parser, false);
    if (!parser.parse(list))
        return UsageError(parser.errorText());
    if (parser.isSet(options.help))
        return {kExitSuccess, HelpText(false), {}};
    if (parser.isSet(QStringLiteral("help-all")))
        return {kExitSuccess, HelpText(true), {}};
    if (parser.isSet(options.version))
        return {kExitSuccess, std::string("korvane ") + kVersion + "\n", {}};
    // The palette opens no files; a path here most likely meant a script folder, chosen in the palette.
    if (!parser.positionalArguments().isEmpty())
        return UsageError(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    return {};
}

std::optional<int> HandleCommandLine(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
    CommandLineOutcome outcome = ParseCommandLine(arguments);
    std::fputs(outcome.out.c_str(), stdout);
    std::fputs(outcome.err.c_str(), stderr);
    std::fflush(stdout);
    return outcome.exitStatus;
}

} // namespace korvane
