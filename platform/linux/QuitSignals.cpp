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

void OnSignal(int) {
    int saved = errno;
    g_arrived = 1;
    char byte = 1;
    [[maybe_unused]] auto written = ::write(g_pair[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : m_quit(std::move(quit)) {
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0)
        return;
    g_arrived = 0;
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] {
        char bytes[64];
        while (::read(g_pair[1], bytes, sizeof bytes) > 0) {
        }
        if (m_quit)
            m_quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kQuitSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    if (m_notifier == nullptr)
        return;
    for (int signal : kQuitSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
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
