// Inkscape as a host: the runner installed at start, and a run's checks, request, activation, result
// and stop.
#include "platform/linux/InkscapeHost.h"

#include "framework/FolderItem.h"
#include "framework/Runtime.h"
#include "platform/InkscapeRunner.h"
#include "platform/Native.h"
#include "platform/linux/DesktopHost.h"
#include "platform/linux/HostFiles.h"
#include "platform/linux/HostLink.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace korvane::bridge {
namespace {

constexpr const char* kActionsInterface = "org.gtk.Actions";
constexpr const char* kWindows = "/org/inkscape/Inkscape/window";
constexpr const char* kRequest = "/inkscape-request";
constexpr const char* kResult = "/inkscape-result";
constexpr const char* kRunner = "/inkscape-runner";
// The runner's program in the extensions folder, shared by every palette's runner.
constexpr const char* kRunnerPy = "korvane_run.py";
// The checks before a run are answered at once by an idle Inkscape; a busy one is not waited for.
constexpr int kCheckTimeoutMs = 3000;
// What is kept of a result file: the status and the last part of what the script said.
constexpr std::size_t kMostResult = 128 * 1024;
// While a stop is asked for and the runner has not yet said who it is, it is looked for this often.
constexpr int kStopRetryMs = 100;
// Once the runner is ended Inkscape answers at once; one that does not within this long hangs.
constexpr int kStopAnswerWaitMs = 5000;

// Inkscape's main window's class is "Inkscape"; a native Wayland window's app id is its bus name.
constexpr std::string_view kFront[] = {"Inkscape", kInkscapeBusName};
constexpr std::string_view kFiles[] = {"py"};
constexpr DesktopHost::Profile kProfile{"Inkscape", kFront, kFiles, AfterStop::DocumentAsBefore};
// What makes a Python file an Inkscape effect: it imports inkex.
constexpr std::string_view kEffectModule = "inkex";

class InkscapeHost : public DesktopHost {
public:
    InkscapeHost() : DesktopHost(kProfile) {}

    ~InkscapeHost() override {
        // A script must not go on holding Inkscape once the palette that started it has gone, nor
        // begin later, when Inkscape comes to an activation still waiting.
        if (m_running) {
            ::unlink((m_folder + kRequest).c_str());
            KillRunner();
        }
    }

    Claim Claims(std::string_view name, const std::string& path) const override {
        if (!RunsByName(name))
            return Claim::None;
        return FileImports(path, kEffectModule) ? Claim::ByContent : Claim::ByName;
    }

    void Prepare() override {
        std::string why;
        if (!Install(&why)) {
            m_problem = why;
            std::cerr << "korvane: scripts cannot run in Inkscape: " << why << std::endl;
        }
    }

    // The checks before a run and the run itself are calls on the bus whose answers come later, on
    // the event loop: nothing here waits for Inkscape.
    void Start(const ScriptFile& script, std::function<void(RunOutcome)> done) override {
        Begin(std::move(done));
        m_script = script.path;
        if (!m_problem.empty() || m_folder.empty()) {
            Finish({RunOutcome::Status::NotReady, m_problem});
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            Finish({RunOutcome::Status::NotRunning, {}});
            return;
        }
        // The running Inkscape, by its own connection's name, as the bus itself has it: every call of
        // the run goes to that Inkscape alone. (A reply's sender field is no witness: Qt 6.8 leaves it
        // empty.) The bus is asked, never told to start an Inkscape that is not running.
        QDBusMessage owner = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                            "org.freedesktop.DBus", "GetNameOwner");
        owner << QString::fromLatin1(kInkscapeBusName);
        Ask(owner, kCheckTimeoutMs, [this](const QDBusMessage& reply) { OwnerFound(reply); });
    }

    void Stop() override {
        if (!m_running || m_stopAsked)
            return;
        m_stopAsked = true;
        if (!m_activated) {
            // Still checking: nothing was sent to Inkscape that could run.
            Forget();
            Finish({RunOutcome::Status::Stopped, {}});
            return;
        }
        // A request the runner has not taken yet is taken back: it never runs, and the run is over,
        // however long Inkscape takes to come to it. (Whichever of the two removes the request first
        // has it.)
        if (::unlink((m_folder + kRequest).c_str()) == 0) {
            m_activated = false;
            Finish({RunOutcome::Status::Stopped, {}});
            return;
        }
        KillRunner();
        // An Inkscape that does not answer once its runner has ended (it hangs) is said so, rather
        // than the stop waiting on it for good.
        m_stopWait = std::make_unique<QTimer>();
        m_stopWait->setSingleShot(true);
        QObject::connect(m_stopWait.get(), &QTimer::timeout, &m_context, [this] {
            fw::Dispatch("Inkscape silent after a stop", [this] {
                if (!m_running || !m_activated)
                    return;
                m_activated = false;
                m_stopTimer.reset();
                Finish({RunOutcome::Status::StoppedUnanswered, {}});
            });
        });
        m_stopWait->start(kStopAnswerWaitMs);
    }

private:
    bool Install(std::string* why) {
        std::optional<std::string> folder = hostlink::PrivateFolder(true, why);
        if (!folder)
            return false;
        m_folder = *folder;
        m_names = RunnerNamesFor(m_folder);
        // What an earlier runner kept of a script's standard error, uncapped, in a file of its own.
        ::unlink((m_folder + "/inkscape-stderr").c_str());
        std::string extensions = InkscapeExtensionsFolder();
        if (extensions.empty()) {
            *why = "there is no home folder for Inkscape's extensions";
            return false;
        }
        return fw::MakeFolders(extensions, 0755, why) &&
               ReplaceFile(extensions + "/" + m_names.inx, RunnerInx(m_names), why) &&
               ReplaceFile(extensions + "/" + kRunnerPy, embedded::kRunnerPy, why) &&
               ReplaceFile(extensions + "/" + m_names.pointer, m_folder + "\n", why);
    }

    // Sends `call` and runs `then` with its answer on the event loop, unless the run was stopped or
    // has ended meanwhile.
    void Ask(const QDBusMessage& call, int timeoutMs, std::function<void(const QDBusMessage&)> then) {
        Forget();
        // Owned by the host, so that a call still unanswered when the host goes goes with it.
        m_pending =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, timeoutMs), &m_context);
        QObject::connect(m_pending, &QDBusPendingCallWatcher::finished, &m_context,
                         [this, then = std::move(then)](QDBusPendingCallWatcher* answered) {
                             if (answered != m_pending)
                                 return;
                             m_pending = nullptr;
                             answered->deleteLater();
                             QDBusMessage reply = answered->reply();
                             fw::Dispatch("Inkscape answered", [&] {
                                 if (m_running)
                                     then(reply);
                             });
                         });
    }

    // Drops the call whose answer is awaited; its answer, should it come, is not looked at.
    void Forget() {
        if (m_pending != nullptr)
            m_pending->deleteLater();
        m_pending = nullptr;
    }

    // A check's reply that is neither an error nor what was asked for.
    static RunOutcome Garbled() { return {RunOutcome::Status::Garbled, {}}; }

    void OwnerFound(const QDBusMessage& reply) {
        if (std::optional<RunOutcome> failure = BusFailure(reply)) {
            Finish(std::move(*failure));
            return;
        }
        if (reply.arguments().size() != 1 ||
            reply.arguments().front().metaType() != QMetaType::fromType<QString>() ||
            reply.arguments().front().toString().isEmpty()) {
            Finish(Garbled());
            return;
        }
        m_inkscape = reply.arguments().front().toString();
        // Activating an effect with no document window crashes Inkscape: a window must be there.
        QDBusMessage introspect = QDBusMessage::createMethodCall(
            m_inkscape, kWindows, "org.freedesktop.DBus.Introspectable", "Introspect");
        introspect.setAutoStartService(false);
        Ask(introspect, kCheckTimeoutMs, [this](const QDBusMessage& windows) { WindowsFound(windows); });
    }

    void WindowsFound(const QDBusMessage& windows) {
        if (std::optional<RunOutcome> failure = BusFailure(windows)) {
            Finish(std::move(*failure));
            return;
        }
        if (windows.arguments().size() != 1 ||
            windows.arguments().front().metaType() != QMetaType::fromType<QString>()) {
            Finish(Garbled());
            return;
        }
        const bool hasWindow = windows.arguments().front().toString().contains(QLatin1String("<node name="));
        // Whether an Inkscape has the runner is asked once for each Inkscape.
        if (m_inkscape == m_hasRunner) {
            RunnerFound(hasWindow);
            return;
        }
        QDBusMessage describe =
            QDBusMessage::createMethodCall(m_inkscape, kInkscapeObject, kActionsInterface, "Describe");
        describe << QString::fromStdString(m_names.action);
        Ask(describe, kCheckTimeoutMs, [this, hasWindow](const QDBusMessage& described) {
            if (std::optional<RunOutcome> failure = BusFailure(described)) {
                // Any other error: this Inkscape has no action of that name.
                Finish(failure->status == RunOutcome::Status::BusError
                           ? RunOutcome{RunOutcome::Status::NeedsRestart, {}}
                           : std::move(*failure));
                return;
            }
            m_hasRunner = m_inkscape;
            RunnerFound(hasWindow);
        });
    }

    void RunnerFound(bool hasWindow) {
        if (!hasWindow) {
            Finish({RunOutcome::Status::NoDocument, {}});
            return;
        }
        std::string why;
        m_token = NewToken();
        ::unlink((m_folder + kResult).c_str());
        ::unlink((m_folder + kRunner).c_str());
        if (!ReplaceFile(m_folder + kRequest, m_token + "\n" + std::to_string(::getpid()) + "\n" + m_script,
                         &why)) {
            Finish({RunOutcome::Status::NoRequest, why});
            return;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_inkscape, kInkscapeObject, kActionsInterface, "Activate");
        call << QString::fromStdString(m_names.action) << QVariantList() << QVariantMap();
        // The reply comes when the script has ended, however long it runs: no time limit here; the
        // palette offers to stop a long run.
        m_activated = true;
        Ask(call, std::numeric_limits<int>::max(), [this](const QDBusMessage& reply) { Ended(reply); });
    }

    void Ended(const QDBusMessage& reply) {
        m_activated = false;
        m_stopTimer.reset();
        m_stopWait.reset();
        if (m_stopAsked) {
            Finish({RunOutcome::Status::Stopped, {}});
            return;
        }
        std::optional<std::string> result = ReadSmallFile(m_folder + kResult, kMostResult);
        std::string_view text = result ? std::string_view(*result) : std::string_view();
        std::string_view token = text.substr(0, text.find('\n'));
        if (!result || token != m_token) {
            // The call has no time limit: a NoReply is Inkscape leaving the bus during the run.
            if (reply.type() == QDBusMessage::ErrorMessage &&
                reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
                Finish({RunOutcome::Status::HostQuit, {}});
            else if (std::optional<RunOutcome> failure = BusFailure(reply))
                Finish(std::move(*failure));
            else
                Finish({RunOutcome::Status::Unfinished, {}});
            return;
        }
        text.remove_prefix(std::min(text.size(), token.size() + 1));
        std::string_view status = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(text.size(), status.size() + 1));
        if (status == "ok")
            Finish({RunOutcome::Status::Ran, {}});
        else
            Finish({RunOutcome::Status::Failed, LastLines(text, 6)});
    }

    // Ends the runner of this run, once it has said who it is; until then, looks again shortly.
    // The runner says who it is in its file: the run's token, its process id and when it started, so
    // that a number taken again by another process since is never ended. It leads a process group of
    // its own, which ends with it: what the script started goes too.
    void KillRunner() {
        std::optional<std::string> said = ReadSmallFile(m_folder + kRunner, 256);
        if (said) {
            std::istringstream text(*said);
            std::string token;
            long long pid = 0;
            unsigned long long started = 0;
            if (std::getline(text, token) && token == m_token) {
                if (text >> pid >> started && pid > 1)
                    EndProcessAndGroup(static_cast<pid_t>(pid), started);
                return;
            }
        }
        if (!m_running)
            return;
        m_stopTimer = std::make_unique<QTimer>();
        m_stopTimer->setSingleShot(true);
        QObject::connect(m_stopTimer.get(), &QTimer::timeout, [this] { KillRunner(); });
        m_stopTimer->start(kStopRetryMs);
    }

    std::string m_problem; // why scripts cannot run in Inkscape at all, when they cannot
    std::string m_folder;  // the private runtime folder
    RunnerNames m_names;   // the runner of that folder
    std::string m_token;
    QString m_inkscape;       // the running Inkscape's unique name on the bus, as the last check found it
    QString m_hasRunner;      // the Inkscape known to have the runner, by that name
    std::string m_script;     // the script of the run in flight
    bool m_activated = false; // the run was sent to Inkscape (the checks are done)
    QDBusPendingCallWatcher* m_pending = nullptr; // the call whose answer is awaited
    std::unique_ptr<QTimer> m_stopTimer;
    std::unique_ptr<QTimer> m_stopWait; // how long Inkscape may take to answer once its runner ended
};

} // namespace

RunnerNames RunnerNamesFor(const std::string& folder) {
    RunnerNames names{"korvane_run.inx", "korvane_run.folder", "io.github.korvane.run", {}};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || folder != std::string(runtime) + "/korvane") {
        // FNV-1a of the folder's path: the same folder gets the same runner at every start.
        std::uint32_t hash = 2166136261u;
        for (unsigned char c : folder)
            hash = (hash ^ c) * 16777619u;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%08x", hash);
        names.inx = std::string("korvane_run") + suffix + ".inx";
        names.pointer = std::string("korvane_run") + suffix + ".folder";
        names.id += suffix;
    }
    names.action = names.id + ".noprefs";
    return names;
}

std::string RunnerInx(const RunnerNames& names) {
    std::string inx(embedded::kRunnerInx);
    auto replace = [&inx](std::string_view from, const std::string& to) {
        std::size_t at = inx.find(from);
        if (at != std::string::npos)
            inx.replace(at, from.size(), to);
    };
    replace("<id>io.github.korvane.run</id>", "<id>" + names.id + "</id>");
    replace(">korvane_run.folder</param>", ">" + names.pointer + "</param>");
    return inx;
}

std::string InkscapeExtensionsFolder() {
    fw::FolderItemRef preferences = fw::PreferencesFolder();
    return preferences ? preferences->AbsolutePath() + "/inkscape/extensions" : std::string();
}

std::unique_ptr<Host> MakeInkscapeHost() {
    return std::make_unique<InkscapeHost>();
}

} // namespace korvane::bridge
