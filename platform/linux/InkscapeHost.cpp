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
#include <QDBusReply>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <iostream>
#include <limits>
#include <optional>
#include <unistd.h>

namespace korvane::bridge {
namespace {

constexpr const char* kActionsInterface = "org.gtk.Actions";
constexpr const char* kWindows = "/org/inkscape/Inkscape/window";
constexpr const char* kRequest = "/inkscape-request";
constexpr const char* kResult = "/inkscape-result";
constexpr const char* kRunner = "/inkscape-runner";
// The runner's files in the extensions folder, and the pointer to the runtime folder beside them.
constexpr const char* kRunnerInx = "korvane_run.inx";
constexpr const char* kRunnerPy = "korvane_run.py";
constexpr const char* kRunnerPointer = "korvane_run.folder";
// The checks before a run are answered at once by an idle Inkscape; a busy one is not waited for.
constexpr int kCheckTimeoutMs = 3000;
// What is kept of a result file: the status and the last part of what the script said.
constexpr std::size_t kMostResult = 128 * 1024;
// While a stop is asked for and the runner has not yet said who it is, it is looked for this often.
constexpr int kStopRetryMs = 100;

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
        // A script must not go on holding Inkscape once the palette that started it has gone.
        if (m_running)
            KillRunner();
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

    void Start(const ScriptFile& script, std::function<void(RunOutcome)> done) override {
        Begin(std::move(done));
        if (std::optional<RunOutcome> refused = Check()) {
            Finish(std::move(*refused));
            return;
        }
        std::string why;
        m_token = NewToken();
        ::unlink((m_folder + kResult).c_str());
        ::unlink((m_folder + kRunner).c_str());
        if (!ReplaceFile(m_folder + kRequest,
                         m_token + "\n" + std::to_string(::getpid()) + "\n" + script.path, &why)) {
            Finish({RunOutcome::Status::NoRequest, why});
            return;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_inkscape, kInkscapeObject, kActionsInterface, "Activate");
        call << QString::fromLatin1(kRunnerAction) << QVariantList() << QVariantMap();
        // The reply comes when the script has ended, however long it runs: no time limit here; the
        // palette offers to stop a long run.
        QDBusPendingCall pending =
            QDBusConnection::sessionBus().asyncCall(call, std::numeric_limits<int>::max());
        m_watcher = std::make_unique<QDBusPendingCallWatcher>(pending);
        QObject::connect(m_watcher.get(), &QDBusPendingCallWatcher::finished,
                         [this](QDBusPendingCallWatcher* w) {
                             QDBusMessage reply = w->reply();
                             fw::Dispatch("Inkscape run ended", [this, reply] { Ended(reply); });
                         });
    }

    void Stop() override {
        if (!m_running || m_stopAsked)
            return;
        m_stopAsked = true;
        KillRunner();
    }

private:
    bool Install(std::string* why) {
        std::optional<std::string> folder = hostlink::PrivateFolder(true, why);
        if (!folder)
            return false;
        m_folder = *folder;
        std::string extensions = InkscapeExtensionsFolder();
        if (extensions.empty()) {
            *why = "there is no home folder for Inkscape's extensions";
            return false;
        }
        return fw::MakeFolders(extensions, 0755, why) &&
               ReplaceFile(extensions + "/" + kRunnerInx, embedded::kRunnerInx, why) &&
               ReplaceFile(extensions + "/" + kRunnerPy, embedded::kRunnerPy, why) &&
               ReplaceFile(extensions + "/" + kRunnerPointer, m_folder + "\n", why);
    }

    // Why a run cannot start now, or nothing when it can. One question to an Inkscape that is known to
    // have the runner (whether it has a document window); a new Inkscape is also asked for the runner.
    std::optional<RunOutcome> Check() {
        if (!m_problem.empty() || m_folder.empty())
            return RunOutcome{RunOutcome::Status::NotReady, m_problem};
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || bus.interface() == nullptr)
            return RunOutcome{RunOutcome::Status::NotRunning, {}};

        // The running Inkscape, by its own connection's name, as the bus itself has it: every call of
        // the run goes to that Inkscape alone. (A reply's sender field is no witness: Qt 6.8 leaves it
        // empty.) The bus is asked, never told to start an Inkscape that is not running.
        QDBusReply<QString> owner = bus.interface()->serviceOwner(QString::fromLatin1(kInkscapeBusName));
        if (!owner.isValid() || owner.value().isEmpty())
            return RunOutcome{RunOutcome::Status::NotRunning, {}};
        m_inkscape = owner.value();

        // Activating an effect with no document window crashes Inkscape: a window must be there.
        QDBusMessage introspect = QDBusMessage::createMethodCall(
            m_inkscape, kWindows, "org.freedesktop.DBus.Introspectable", "Introspect");
        introspect.setAutoStartService(false);
        QDBusMessage windows = bus.call(introspect, QDBus::Block, kCheckTimeoutMs);
        if (std::optional<RunOutcome> failure = BusFailure(windows))
            return failure;
        if (windows.type() != QDBusMessage::ReplyMessage || windows.arguments().isEmpty())
            return RunOutcome{RunOutcome::Status::NoAnswer, {}};

        if (m_inkscape != m_hasRunner) {
            QDBusMessage describe =
                QDBusMessage::createMethodCall(m_inkscape, kInkscapeObject, kActionsInterface, "Describe");
            describe << QString::fromLatin1(kRunnerAction);
            QDBusMessage described = bus.call(describe, QDBus::Block, kCheckTimeoutMs);
            if (std::optional<RunOutcome> failure = BusFailure(described)) {
                // Any other error: this Inkscape has no action of that name.
                return failure->status == RunOutcome::Status::BusError
                           ? RunOutcome{RunOutcome::Status::NeedsRestart, {}}
                           : failure;
            }
            m_hasRunner = m_inkscape;
        }
        if (!windows.arguments().front().toString().contains(QLatin1String("<node name=")))
            return RunOutcome{RunOutcome::Status::NoDocument, {}};
        return std::nullopt;
    }

    void Ended(const QDBusMessage& reply) {
        m_watcher.reset();
        m_stopTimer.reset();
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
    void KillRunner() {
        std::optional<std::string> said = ReadSmallFile(m_folder + kRunner, 256);
        if (said) {
            std::string_view text = *said;
            std::string_view token = text.substr(0, text.find('\n'));
            if (token == m_token) {
                int pid = std::atoi(std::string(text.substr(token.size() + 1)).c_str());
                if (pid > 1)
                    ::kill(pid, SIGKILL);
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
    std::string m_token;
    QString m_inkscape;  // the running Inkscape's unique name on the bus, as the last check found it
    QString m_hasRunner; // the Inkscape known to have the runner, by that name
    std::unique_ptr<QDBusPendingCallWatcher> m_watcher;
    std::unique_ptr<QTimer> m_stopTimer;
};

} // namespace

std::string InkscapeExtensionsFolder() {
    fw::FolderItemRef preferences = fw::PreferencesFolder();
    return preferences ? preferences->AbsolutePath() + "/inkscape/extensions" : std::string();
}

std::unique_ptr<Host> MakeInkscapeHost() {
    return std::make_unique<InkscapeHost>();
}

} // namespace korvane::bridge
