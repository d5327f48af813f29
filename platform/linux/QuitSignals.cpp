// Quit signals, turned into the application's quit on the event loop through a socket pair (the
// handler may only write a byte).
#include "QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace fw::linuxplatform {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pair[2] = {-1, -1}; // [0]: the handler writes; [1]: the event loop and waits read
volatile std::sig_atomic_t g_arrived = 0;
// The handlers were installed when the process started, for its whole run: a watcher that comes
// and goes leaves them, and what arrived before it, in place.
bool g_forTheRun = false;

void OnSignal(int) {
    int saved = errno;
    g_arrived = 1;
    char byte = 1;
    [[maybe_unused]] auto written = ::write(g_pair[0], &byte, 1);
    errno = saved;
}

bool MakePair() {
    return g_pair[0] >= 0 ||
           ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) == 0;
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (int signal : kQuitSignals) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&quitSignals, signal);
    }
    // A program that started this one may have left them blocked; they would then never arrive.
    ::sigprocmask(SIG_UNBLOCK, &quitSignals, nullptr);
}

} // namespace

void CatchQuitSignalsForTheRun() {
    if (g_forTheRun || !MakePair())
        return;
    g_forTheRun = true;
    InstallHandlers();
}

QuitSignals::QuitSignals(std::function<void()> quit) : m_quit(std::move(quit)) {
    if (!g_forTheRun) {
        if (g_pair[0] >= 0 || !MakePair())
            return;
        g_arrived = 0;
    }
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] {
        char bytes[64];
        while (::read(g_pair[1], bytes, sizeof bytes) > 0) {
        }
        if (m_quit)
            m_quit();
    });
    if (!g_forTheRun)
        InstallHandlers();
}

QuitSignals::~QuitSignals() {
    if (m_notifier == nullptr)
        return;
    delete m_notifier;
    if (g_forTheRun)
        return; // a quit asked for after this still ends the run with status 0, unseen
    for (int signal : kQuitSignals)
        ::signal(signal, SIG_DFL);
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
    g_arrived = 0;
}

bool QuitSignalArrived() {
    return g_arrived != 0;
}

int QuitSignalDescriptor() {
    return g_pair[1];
}

} // namespace fw::linuxplatform
