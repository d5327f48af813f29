// Sends one Script-Fu command to the running GIMP as a batch command, as a user's own D-Bus call
// would, and prints how long it took from the call until the file `marker` was written and closed
// (the script's last act), in ms.
//   gimp_batch COMMAND MARKER
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gimp_batch COMMAND MARKER\n");
        return 2;
    }
    const std::string marker = argv[2];
    const std::string folder = marker.substr(0, marker.rfind('/'));
    const std::string name = marker.substr(marker.rfind('/') + 1);
    int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0) {
        std::perror("gimp_batch: inotify");
        return 1;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gimp.GIMP.UI"), QStringLiteral("/org/gimp/GIMP/UI"),
        QStringLiteral("org.gimp.GIMP.UI"), QStringLiteral("BatchRun"));
    call << QStringLiteral("plug-in-script-fu-eval") << QString::fromUtf8(argv[1]);
    auto start = std::chrono::steady_clock::now();
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 30000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "gimp_batch: %s\n", qPrintable(reply.errorMessage()));
        return 1;
    }
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0)
            return 1;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) {
                std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                std::printf("%.1f\n", took.count());
                return 0;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}
