// The direct side of the GIMP benchmark, and its clock.
//   gimp_batch COMMAND MARKER   sends one Script-Fu command to the running GIMP as a batch command,
//                               as a user's own D-Bus call would, and prints how long it took from
//                               the call until the file MARKER was written and closed (the script's
//                               last act), in ms;
//   gimp_batch --watch FOLDER   prints "<name> <ms since the epoch>" for every file written and
//                               closed in FOLDER, as it happens, until it is ended.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Calls `seen` with the name of each file closed after writing in `folder` until it returns true.
bool EachClosed(const std::string& folder, const std::function<bool(const char*)>& seen,
                const std::function<void()>& ready) {
    int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0) {
        std::perror("gimp_batch: inotify");
        return false;
    }
    ready();
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && seen(event->name))
                return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gimp_batch COMMAND MARKER | gimp_batch --watch FOLDER\n");
        return 2;
    }
    if (std::string(argv[1]) == "--watch") {
        EachClosed(
            argv[2],
            [](const char* name) {
                std::chrono::duration<double, std::milli> now =
                    std::chrono::system_clock::now().time_since_epoch();
                std::printf("%s %.1f\n", name, now.count());
                std::fflush(stdout);
                return false;
            },
            [] {});
        return 1;
    }
    const std::string marker = argv[2];
    const std::string name = marker.substr(marker.rfind('/') + 1);
    auto start = std::chrono::steady_clock::now();
    bool ok = EachClosed(
        marker.substr(0, marker.rfind('/')), [&](const char* closed) { return name == closed; },
        [&] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.gimp.GIMP.UI"), QStringLiteral("/org/gimp/GIMP/UI"),
                QStringLiteral("org.gimp.GIMP.UI"), QStringLiteral("BatchRun"));
            call << QStringLiteral("plug-in-script-fu-eval") << QString::fromUtf8(argv[1]);
            start = std::chrono::steady_clock::now();
            QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 30000);
            if (reply.type() == QDBusMessage::ErrorMessage) {
                std::fprintf(stderr, "gimp_batch: %s\n", qPrintable(reply.errorMessage()));
                std::exit(1);
            }
        });
    if (!ok)
        return 1;
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f\n", took.count());
    return 0;
}
