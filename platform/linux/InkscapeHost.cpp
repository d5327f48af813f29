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

class InkscapeHost : public DesktopHost {
public:
    InkscapeHost() : DesktopHost("Inkscape") {}

    ~InkscapeHost() override {
        // A script must not go on holding Inkscape once the palette that started it has gone.
        if (m_running)
            KillRunner();
    }

    const HostProfile& Profile() const override { return kInkscape; }

    void Prepare() override {
        std::string why;
        if (!Install(&why)) {
            m_problem = why;
            std::cerr << "korvane: scripts cannot run in Inkscape: " << why << std::endl;
        }
    }

    void Start(const std::string& path, std::function<void(RunOutcome)> done) override {
        Begin(std::move(done));
        if (std::optional<RunOutcome> refused = Check()) {
            Finish(std::move(*refused));
            return;
        }
        std::string why;
        m_token = std::to_string(::getpid()) + "-" + std::to_string(++m_runs) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        ::unlink((m_folder + kResult).c_str());
        ::unlink((m_folder + kRunner).c_str());
        if (!ReplaceFile(m_folder + kRequest, m_token + "\n" + std::to_string(::getpid()) + "\n" + path,
                         &why)) {
            Finish({RunOutcome::Status::Unusable, "実行の依頼を書けませんでした: " + why});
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
            return RunOutcome{RunOutcome::Status::Unusable,
                              m_problem.empty() ? "Korvaneの実行用拡張機能がありません。" : m_problem};
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return RunOutcome{RunOutcome::Status::NotRunning, {}};

        // Activating an effect with no document window crashes Inkscape: a window must be there.
        QDBusMessage introspect = QDBusMessage::createMethodCall(
            kInkscapeBusName, kWindows, "org.freedesktop.DBus.Introspectable", "Introspect");
        introspect.setAutoStartService(false); // an Inkscape that is not running is said, never started
        QDBusMessage windows = bus.call(introspect, QDBus::Block, kCheckTimeoutMs);
        if (std::optional<RunOutcome> error = CallError(windows, NoAnswer()))
            return error;
        if (windows.type() != QDBusMessage::ReplyMessage || windows.arguments().isEmpty())
            return NoAnswer();
        // The reply comes from the running Inkscape's own connection: later calls go to it alone.
        m_inkscape = windows.service();

        if (m_inkscape != m_hasRunner) {
            QDBusMessage describe =
                QDBusMessage::createMethodCall(m_inkscape, kInkscapeObject, kActionsInterface, "Describe");
            describe << QString::fromLatin1(kRunnerAction);
            QDBusMessage described = bus.call(describe, QDBus::Block, kCheckTimeoutMs);
            if (std::optional<RunOutcome> error =
                    CallError(described, RunOutcome{RunOutcome::Status::NeedsRestart, {}}))
                return error;
            m_hasRunner = m_inkscape;
        }
        if (!windows.arguments().front().toString().contains(QLatin1String("<node name=")))
            return RunOutcome{RunOutcome::Status::NoDocument, {}};
        return std::nullopt;
    }

    static RunOutcome NoAnswer() { return {RunOutcome::Status::Unusable, "Inkscapeから応答がありません。"}; }

    // What a failed check says: Inkscape gone, not answering, or for any other error, `otherwise`.
    static std::optional<RunOutcome> CallError(const QDBusMessage& reply, RunOutcome otherwise) {
        if (reply.type() != QDBusMessage::ErrorMessage)
            return std::nullopt;
        const QString name = reply.errorName();
        if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return RunOutcome{RunOutcome::Status::NotRunning, {}};
        if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            return NoAnswer();
        return otherwise;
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
            if (reply.type() == QDBusMessage::ErrorMessage)
                Finish({RunOutcome::Status::Unusable, "Inkscape: " + reply.errorMessage().toStdString()});
            else
                Finish({RunOutcome::Status::Failed, "Inkscapeがスクリプトを実行できませんでした。"});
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
    unsigned long m_runs = 0;
    std::unique_ptr<QDBusPendingCallWatcher> m_watcher;
    std::unique_ptr<QTimer> m_stopTimer;
};

} // namespace

std::string InkscapeExtensionsFolder() {
    fw::FolderItemRef preferences = fw::PreferencesFolder();
    return preferences ? preferences->AbsolutePath() + "/inkscape/extensions" : std::string();
}

std::unique_ptr<ScriptHost> MakeInkscapeHost() {
    return std::make_unique<InkscapeHost>();
}

} // namespace korvane::bridge
