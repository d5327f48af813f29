// Activates an action of a GApplication over the session bus, as Inkscape's own menu would run an
// effect, and prints how long each activation took from the call to the reply, in ms, one a line.
//   dbus_activate BUS-NAME OBJECT-PATH ACTION [ROUNDS]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: dbus_activate BUS-NAME OBJECT-PATH ACTION [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (int round = 0; round < rounds; ++round) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                           QStringLiteral("org.gtk.Actions"), QStringLiteral("Activate"));
        call << QString::fromLocal8Bit(argv[3]) << QVariantList() << QVariantMap();
        auto start = std::chrono::steady_clock::now();
        QDBusMessage reply = bus.call(call, QDBus::Block, std::numeric_limits<int>::max());
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "dbus_activate: %s\n", qPrintable(reply.errorMessage()));
            return 1;
        }
        std::printf("%.1f\n", took.count());
        std::fflush(stdout);
    }
    return 0;
}
