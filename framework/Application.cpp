// Application: owns the toolkit, runs the loop, and turns the platform's quit requests (signals on
// Linux) into the application's quit, so that windows close and save what they keep.
#include "framework/Application.h"

#include "framework/Runtime.h"
#include "framework/Window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace fw {

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalPipe[0], &byte, 1);
}

void WatchQuitSignals() {
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] auto got = ::read(g_signalPipe[1], &byte, 1);
        Dispatch("Quit", [] { Application::QuitRequested(); });
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

Application::Application(int& argc, char** argv) {
    if (QApplication::instance() == nullptr)
        m_ownQt = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    // The palette hides and shows itself; closing a message box while it is hidden must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

bool Application::UseToolkitLanguage(const std::string& language) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

int Application::Run() {
    WatchQuitSignals();
    if (OpenWindows().empty())
        return 0; // every window closed during start-up: nothing can end the loop
    return QApplication::exec();
}

void Application::QuitRequested() {
    // Each window's Close event runs; closing one may close others, so work on a copy.
    std::vector<Window*> windows = OpenWindows();
    for (Window* window : windows)
        window->Close();
    if (OpenWindows().empty())
        Quit(0);
}

} // namespace fw
