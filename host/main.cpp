// korvane-host: a stand-in for the host application on Linux, for the demo and the end-to-end tests.
//
//   korvane-host [--version TEXT] [--journal FILE] [--run-ms N]
//
// It shows a window of class and title "Illustrator", answers the palette on its private local socket
// (platform/linux/HostLink.h), and appends one record per script it is handed to the journal file
// (default: journal beside the socket), in the form "<goas|gojs> <byte count> <path bytes>\n".
// --run-ms makes each script take that long before the answer.
#include "host/HostServer.h"
#include "host/HostWindow.h"
#include "platform/linux/HostLink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    // A client that hangs up before its answer, or a standard error nobody reads, must not end the host.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    // Qt names the window's WM_CLASS class after the application.
    QApplication::setApplicationName(QStringLiteral("Illustrator"));
    QApplication::setApplicationVersion(QStringLiteral("14.0.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in for the host application of Korvane."));
    parser.addHelpOption();
    QCommandLineOption version(QStringLiteral("version"), QStringLiteral("The version to answer."),
                               QStringLiteral("text"), QStringLiteral("14.0.0"));
    QCommandLineOption journal(QStringLiteral("journal"), QStringLiteral("Where to record each script."),
                               QStringLiteral("file"));
    QCommandLineOption runMs(QStringLiteral("run-ms"), QStringLiteral("How long each script runs."),
                             QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({version, journal, runMs});
    parser.process(app);

    std::string why;
    std::string notice;
    std::optional<std::string> socketPath = korvane::hostlink::SocketPath(true, &why, &notice);
    if (!socketPath) {
        std::cerr << "korvane-host: no private folder for the socket: " << why << std::endl;
        return 1;
    }
    if (!notice.empty())
        std::cerr << "korvane-host: " << notice << std::endl;
    korvane::host::HostServer::Options options;
    options.version = parser.value(version).toStdString();
    bool numeric = false;
    options.runMs = parser.value(runMs).toInt(&numeric);
    if (!numeric || options.runMs < 0) {
        std::cerr << "korvane-host: --run-ms takes a number of milliseconds" << std::endl;
        return 2;
    }
    if (parser.isSet(journal)) {
        QByteArray path = QFile::encodeName(parser.value(journal));
        options.journalPath.assign(path.constData(), static_cast<std::size_t>(path.size()));
    } else {
        options.journalPath = socketPath->substr(0, socketPath->rfind('/')) + "/journal";
    }

    korvane::host::HostServer server(options);
    if (!server.listen(*socketPath, &why)) {
        std::cerr << "korvane-host: " << why << std::endl;
        return 1;
    }
    korvane::host::HostWindow window(options.version, *socketPath);
    server.ScriptHanded = [&window](const std::string& kind, const std::string& path) {
        window.addScript(kind, path);
    };
    server.RequestRefused = [&window](const std::string& reason) {
        std::cerr << "korvane-host: refused a request: " << reason << std::endl;
        window.addRefusal(reason);
    };
    window.show();
    std::cerr << "korvane-host: listening on " << *socketPath << ", journal " << options.journalPath
              << std::endl;
    return QApplication::exec();
}
