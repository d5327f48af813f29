// Inkscape as a host against a fake Inkscape on a private session bus (the test runs under
// dbus-run-session): what each answer of the bus makes of a run. The fake serves Inkscape's name and
// objects from a thread of its own, as another process would, and plays the runner by the files in the
// palette's private folder.
#include "bridge/Hosts.h"
#include "platform/linux/DesktopHost.h"
#include "platform/linux/HostFiles.h"
#include "platform/linux/InkscapeHost.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::test {
namespace {

using Status = bridge::RunOutcome::Status;

std::string Slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// How the fake answers.
enum class Activation {
    Ran,          // the runner says ok
    ScriptFailed, // the runner says the script failed
    Error,        // Inkscape answers the activation with an error of its own
    LeavesTheBus, // Inkscape goes away during the run
    NeverRan,     // Inkscape answers, but the runner left no result
    Hangs,        // Inkscape never comes to the run: no runner, no answer
    HangsInRun,   // the runner (`runner`) took the request, and Inkscape never answers
};

class FakeInkscape : public QDBusVirtualObject {
public:
    std::atomic<bool> hasWindow{true};
    std::atomic<bool> hasRunner{true};
    std::atomic<Activation> activation{Activation::Ran};
    std::atomic<bool> garbled{false}; // the window question is answered with a number
    std::atomic<bool> hold{false};    // the window question is answered only when released
    std::optional<QDBusMessage> held;
    std::string extensions; // where the runner's pointer to the palette's folder is
    pid_t runner = 0;       // the runner that HangsInRun names

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("Introspect")) {
            if (hold) {
                held = message;
                m_connection = connection.name();
                return true;
            }
            connection.send(AnswerWindows(message));
        } else if (message.member() == QLatin1String("Describe")) {
            connection.send(
                hasRunner ? message.createReply(QVariant::fromValue(true))
                          : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                     QStringLiteral("no such action")));
        } else if (message.member() == QLatin1String("Activate")) {
            Activate(message, connection);
        } else {
            return false;
        }
        return true;
    }

    // Sends the answer held back (on the fake's thread).
    void Release() {
        hold = false;
        if (held)
            QDBusConnection(m_connection).send(AnswerWindows(*held));
        held.reset();
    }

private:
    QDBusMessage AnswerWindows(const QDBusMessage& message) const {
        if (garbled)
            return message.createReply(QVariant::fromValue(42));
        return message.createReply(hasWindow ? QStringLiteral("<node><node name=\"1\"/></node>")
                                             : QStringLiteral("<node/>"));
    }

    QString m_connection;

    void Activate(const QDBusMessage& message, const QDBusConnection& connection) {
        std::string folder = Slurp(extensions + "/korvane_run.folder");
        while (!folder.empty() && folder.back() == '\n')
            folder.pop_back();
        std::string request = Slurp(folder + "/inkscape-request");
        std::string token = request.substr(0, request.find('\n'));
        switch (activation.load()) {
        case Activation::Ran:
            std::ofstream(folder + "/inkscape-result") << token << "\nok\n";
            connection.send(message.createReply());
            break;
        case Activation::ScriptFailed:
            std::ofstream(folder + "/inkscape-result")
                << token << "\nfailed\nTraceback (most recent call last):\nValueError: no selection\n";
            connection.send(message.createReply());
            break;
        case Activation::Error:
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                     QStringLiteral("the effect could not start")));
            break;
        case Activation::LeavesTheBus:
            // Once this call is done with, the connection goes without a reply.
            QMetaObject::invokeMethod(
                this, [name = connection.name()] { QDBusConnection::disconnectFromBus(name); },
                Qt::QueuedConnection);
            break;
        case Activation::NeverRan:
            connection.send(message.createReply());
            break;
        case Activation::Hangs:
            break;
        case Activation::HangsInRun:
            std::remove((folder + "/inkscape-request").c_str());
            std::ofstream(folder + "/inkscape-runner")
                << token << "\n"
                << runner << " " << *bridge::ProcessStartTime(runner) << "\n";
            break;
        }
    }
};

class InkscapeOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.folder("runtime").c_str(), 1);
        ::chmod((home / "runtime").c_str(), 0700);
        fake.extensions = home / "config/inkscape/extensions";
        host = bridge::MakeInkscapeHost();
        host->Prepare();
    }
    void TearDown() override { stopInkscape(); }

    // The fake takes Inkscape's name on a connection of its own, served by its own thread.
    void startInkscape() {
        thread.start();
        QMetaObject::invokeMethod(
            &worker,
            [this] {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName);
                bus.registerVirtualObject(QStringLiteral("/org/inkscape/Inkscape"), &fake,
                                          QDBusConnection::SubPath);
                bus.registerService(QString::fromLatin1(bridge::kInkscapeBusName));
            },
            Qt::BlockingQueuedConnection);
    }
    void stopInkscape() {
        if (!thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            &worker, [] { QDBusConnection::disconnectFromBus(kName); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    // Runs a script and waits for the host to tell how it ended.
    bridge::RunOutcome run() {
        std::optional<bridge::RunOutcome> ended;
        host->Start({"a.py", home.file("a.py", "import inkex\n")},
                    [&](bridge::RunOutcome outcome) { ended = std::move(outcome); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 10000)) << "the run never ended";
        return ended.value_or(bridge::RunOutcome{Status::Stopped, "never ended"});
    }

    static constexpr const char* kName = "fake-inkscape";
    TempDir home;
    FakeInkscape fake;
    QThread thread;
    QObject worker; // runs on the fake's thread once moved there
    std::unique_ptr<bridge::Host> host;

public:
    InkscapeOnTheBus() {
        worker.moveToThread(&thread);
        fake.moveToThread(&thread);
    }
};

TEST_F(InkscapeOnTheBus, EachAnswerMakesItsOutcome) {
    EXPECT_EQ(run(), (bridge::RunOutcome{Status::NotRunning, {}})) << "no Inkscape on the bus";
    startInkscape();
    struct Case {
        const char* what;
        bool window;
        bool runner;
        Activation activation;
        bridge::RunOutcome outcome;
    } cases[] = {
        {"ran", true, true, Activation::Ran, {Status::Ran, {}}},
        {"no document window", false, true, Activation::Ran, {Status::NoDocument, {}}},
        {"the script failed",
         true,
         true,
         Activation::ScriptFailed,
         {Status::Failed, "Traceback (most recent call last):\nValueError: no selection"}},
        {"Inkscape's own error",
         true,
         true,
         Activation::Error,
         {Status::BusError, "the effect could not start"}},
        {"no result", true, true, Activation::NeverRan, {Status::Unfinished, {}}},
        // The runner is asked of each Inkscape once: this one had it.
        {"the runner known", true, false, Activation::Ran, {Status::Ran, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.hasWindow = c.window;
        fake.hasRunner = c.runner;
        fake.activation = c.activation;
        EXPECT_EQ(run(), c.outcome);
    }
    // Inkscape leaving the bus during the run: it quit.
    fake.hasRunner = true;
    fake.activation = Activation::LeavesTheBus;
    EXPECT_EQ(run(), (bridge::RunOutcome{Status::HostQuit, {}}));
}

// An Inkscape that is slow to answer holds nothing up: the run waits for its answer, on the event
// loop, and can be stopped meanwhile, before anything was sent that could run.
TEST_F(InkscapeOnTheBus, TheChecksWaitForInkscapeWithoutHoldingThePaletteUp) {
    startInkscape();
    fake.hold = true;
    std::optional<bridge::RunOutcome> ended;
    host->Start({"a.py", home.file("a.py", "import inkex\n")},
                [&](bridge::RunOutcome outcome) { ended = std::move(outcome); });
    // A palette that waited for the answer would still wait here, and give up after its time limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.held.has_value(); }, 2000));
    QTest::qWait(500);
    EXPECT_FALSE(ended.has_value());
    QMetaObject::invokeMethod(
        &worker, [this] { fake.Release(); }, Qt::BlockingQueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 5000));
    EXPECT_EQ(*ended, (bridge::RunOutcome{Status::Ran, {}}));

    ended.reset();
    fake.hold = true;
    host->Start({"a.py", home / "a.py"}, [&](bridge::RunOutcome outcome) { ended = std::move(outcome); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.held.has_value(); }, 5000));
    host->Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 5000));
    EXPECT_EQ(*ended, (bridge::RunOutcome{Status::Stopped, {}}));
    QMetaObject::invokeMethod(
        &worker, [this] { fake.Release(); }, Qt::BlockingQueuedConnection);
    QTest::qWait(100); // the late answer starts nothing
    EXPECT_EQ(*ended, (bridge::RunOutcome{Status::Stopped, {}}));
}

// Stopped while Inkscape hangs: a request not yet taken is taken back and the run is over at once; a
// runner that took it is ended, and the silence of Inkscape after that is said.
TEST_F(InkscapeOnTheBus, AStopWhileInkscapeHangsEndsTheRunAndSaysSo) {
    startInkscape();
    std::optional<bridge::RunOutcome> ended;
    auto start = [&] {
        ended.reset();
        host->Start({"a.py", home.file("a.py", "import inkex\n")},
                    [&](bridge::RunOutcome outcome) { ended = std::move(outcome); });
    };
    fake.activation = Activation::Hangs;
    start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::filesystem::exists(home / "runtime/korvane/inkscape-request"); }));
    QTest::qWait(200); // the activation is with Inkscape
    host->Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 2000));
    EXPECT_EQ(*ended, (bridge::RunOutcome{Status::Stopped, {}}));
    EXPECT_FALSE(std::filesystem::exists(home / "runtime/korvane/inkscape-request")) << "it would run later";

    pid_t runner = ::fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
        ::setpgid(0, 0);
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    fake.runner = runner;
    fake.activation = Activation::HangsInRun;
    start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::filesystem::exists(home / "runtime/korvane/inkscape-runner"); }));
    host->Stop();
    int status = 0;
    EXPECT_EQ(::waitpid(runner, &status, 0), runner);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the runner was not ended";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.has_value(); }, 10000));
    EXPECT_EQ(*ended, (bridge::RunOutcome{Status::StoppedUnanswered, {}}));
}

TEST_F(InkscapeOnTheBus, AnAnswerThatIsNoAnswerIsNamedSo) {
    startInkscape();
    fake.garbled = true;
    EXPECT_EQ(run(), (bridge::RunOutcome{Status::Garbled, {}}));
}

TEST_F(InkscapeOnTheBus, AnInkscapeWithoutTheRunnerIsToBeRestarted) {
    fake.hasRunner = false;
    startInkscape();
    EXPECT_EQ(run(), (bridge::RunOutcome{Status::NeedsRestart, {}}));
}

// What a failed call means, from the message alone: a reply made without a sender (as Qt 6.8 gives
// replies) is no failure.
TEST(BusFailure, NamesTheHostGoneNotAnsweringOrTheBusOwnText) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.example"), QStringLiteral("/"),
                                                       QStringLiteral("org.example"), QStringLiteral("Do"));
    auto error = [&](const char* name, const char* text) {
        return bridge::BusFailure(
            call.createErrorReply(QString::fromLatin1(name), QString::fromLatin1(text)));
    };
    EXPECT_EQ(bridge::BusFailure(call.createReply()), std::nullopt);
    EXPECT_EQ(error("org.freedesktop.DBus.Error.ServiceUnknown", "x"),
              (bridge::RunOutcome{Status::NotRunning, {}}));
    EXPECT_EQ(error("org.freedesktop.DBus.Error.NameHasNoOwner", "x"),
              (bridge::RunOutcome{Status::NotRunning, {}}));
    EXPECT_EQ(error("org.freedesktop.DBus.Error.NoReply", "x"), (bridge::RunOutcome{Status::NoAnswer, {}}));
    EXPECT_EQ(error("org.freedesktop.DBus.Error.Timeout", "x"), (bridge::RunOutcome{Status::NoAnswer, {}}));
    EXPECT_EQ(error("org.freedesktop.DBus.Error.AccessDenied", "denied"),
              (bridge::RunOutcome{Status::BusError, "denied"}));
}

} // namespace
} // namespace korvane::test
