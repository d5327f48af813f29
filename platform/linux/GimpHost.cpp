// GIMP as a host: the run's command, its batch call, the close of its output file, and its stop.
#include "platform/linux/GimpHost.h"

#include "framework/Runtime.h"
#include "platform/linux/DesktopHost.h"
#include "platform/linux/HostFiles.h"
#include "platform/linux/HostLink.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <iostream>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace korvane::bridge {
namespace {

// Script-Fu's evaluator, the batch interpreter a command is sent to.
constexpr const char* kEvaluator = "plug-in-script-fu-eval";
// The evaluator's program, a child process of GIMP's for each batch command.
constexpr std::string_view kEvaluatorName = "script-fu";
// What is kept of a run's output: the last part, where an error is.
constexpr std::size_t kMostOutput = 128 * 1024;
// The bus's own questions are answered at once; GIMP queues a batch command at once.
constexpr int kCallTimeoutMs = 3000;
// While a stop is asked for and the evaluator has not yet opened the run's file, it is looked for
// this often, this many times; a run not begun by then is cancelled before it begins.
constexpr int kStopRetryMs = 100;
constexpr int kStopRetries = 10;
// After GIMP has left the bus, the close of a running script's file is waited for this long.
constexpr int kGoneWaitMs = 1000;

// Characters that are only themselves inside a Scheme string: the names the palette makes itself
// are of these, and go into the text as they are, which Script-Fu reads fastest.
bool Plain(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
               c == '.' || c == '_' || c == '-' || c == ' ';
    });
}

// A Scheme expression for `text`: a string when the text is plain, else a list of character codes,
// so that no text of a path can be read as Scheme. Nothing for text that is not UTF-8.
std::optional<std::string> SchemeText(std::string_view text) {
    if (Plain(text))
        return "\"" + std::string(text) + "\"";
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes)
        return std::nullopt;
    std::string codes = "(list->string (map integer->char '(";
    for (char32_t code : decoded.toUcs4()) {
        codes += std::to_string(static_cast<unsigned long>(code));
        codes += ' ';
    }
    codes += ")))";
    return codes;
}

// `text` with every `from` in it made `to`.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The numbers of the processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::string tasks = "/proc/" + std::to_string(parent) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (folder == nullptr)
        return children;
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::optional<std::string> list = ReadSmallFile(tasks + "/" + entry->d_name + "/children", 65536);
        if (!list)
            continue;
        const char* at = list->c_str();
        char* end = nullptr;
        for (long pid = std::strtol(at, &end, 10); end != at; pid = std::strtol(at, &end, 10)) {
            children.push_back(static_cast<pid_t>(pid));
            at = end;
        }
    }
    ::closedir(folder);
    return children;
}

// Whether process `pid` has `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* folder = ::opendir(fds.c_str());
    if (folder == nullptr)
        return false;
    bool found = false;
    char target[4096];
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        ssize_t length = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target);
        if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == path) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

std::string ProcessName(pid_t pid) {
    std::optional<std::string> name = ReadSmallFile("/proc/" + std::to_string(pid) + "/comm", 64);
    if (!name)
        return {};
    while (!name->empty() && name->back() == '\n')
        name->pop_back();
    return *name;
}

// GIMP's windows' class is "Gimp". A stopped script's changes so far stay in the image.
constexpr std::string_view kFront[] = {"Gimp"};
constexpr std::string_view kFiles[] = {"scm"};
constexpr DesktopHost::Profile kProfile{"GIMP", kFront, kFiles, AfterStop::ChangesSoFarStay};

class GimpHost : public DesktopHost {
public:
    GimpHost() : DesktopHost(kProfile) {}

    ~GimpHost() override {
        // A script must not go on in GIMP once the palette that started it has gone, nor begin later.
        if (m_running) {
            ::unlink(m_go.c_str());
            KillEvaluator();
            RemoveRunFiles();
        }
        if (m_inotify >= 0)
            ::close(m_inotify);
    }

    void Prepare() override {
        std::string why;
        std::optional<std::string> folder = hostlink::PrivateFolder(true, &why);
        if (!folder) {
            m_problem = why;
            std::cerr << "korvane: scripts cannot run in GIMP: " << why << std::endl;
            return;
        }
        m_folder = *folder;
    }

    void Start(const ScriptFile& script, std::function<void(RunOutcome)> done) override {
        const std::string& path = script.path;
        Begin(std::move(done));
        if (std::optional<RunOutcome> refused = Check()) {
            Finish(std::move(*refused));
            return;
        }
        m_token = NewToken();
        m_output = m_folder + "/gimp-" + m_token + ".out";
        m_go = m_folder + "/gimp-" + m_token + ".go";
        m_script = path;
        // Script-Fu is given a link of the palette's own plain name to the script: its path then goes
        // into the command as it is, and Script-Fu reads it at once, where the script's own path may
        // need to go as character codes, which take it several milliseconds to read.
        m_link = m_folder + "/gimp-" + m_token + ".scm";
        if (path.empty() || path[0] != '/' || ::symlink(path.c_str(), m_link.c_str()) != 0)
            m_link.clear();
        std::optional<std::string> command =
            GimpRunCommand(m_link.empty() ? path : m_link, m_output, m_go, m_token, ImageInFront());
        if (!command) {
            RemoveRunFiles();
            Finish({RunOutcome::Status::NotPassable, {}});
            return;
        }
        std::string why;
        if (!WatchFolder(&why) || !ReplaceFile(m_go, m_token + "\n", &why)) {
            RemoveRunFiles();
            Finish({RunOutcome::Status::NoRequest, why});
            return;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(kGimpBusName, kGimpObject, kGimpInterface, "BatchRun");
        call << QString::fromLatin1(kEvaluator) << QString::fromStdString(*command);
        m_call = std::make_unique<QDBusPendingCallWatcher>(
            QDBusConnection::sessionBus().asyncCall(call, kCallTimeoutMs));
        QObject::connect(m_call.get(), &QDBusPendingCallWatcher::finished,
                         [this](QDBusPendingCallWatcher* w) {
                             QDBusMessage reply = w->reply();
                             fw::Dispatch("GIMP batch call answered", [this, reply] { Queued(reply); });
                         });
    }

    void Stop() override {
        if (!m_running || m_stopAsked)
            return;
        m_stopAsked = true;
        m_stopTries = 0;
        StopEvaluator();
    }

private:
    // Why a run cannot start now, or nothing when it can. Whether GIMP runs is the batch call's
    // own answer: no question is asked before it.
    std::optional<RunOutcome> Check() {
        if (!m_problem.empty() || m_folder.empty())
            return RunOutcome{RunOutcome::Status::NotReady, m_problem};
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return RunOutcome{RunOutcome::Status::NotRunning, {}};
        if (!m_gone) {
            m_gone = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kGimpBusName), bus,
                                                           QDBusServiceWatcher::WatchForUnregistration);
            QObject::connect(m_gone.get(), &QDBusServiceWatcher::serviceUnregistered,
                             [this] { fw::Dispatch("GIMP left the bus", [this] { GimpGone(); }); });
        }
        return std::nullopt;
    }

    // The image of GIMP's topmost image window, or -1.
    int ImageInFront() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return -1;
        for (const std::string& title : m_desktop.TitlesOfClass("Gimp")) {
            if (std::optional<int> image = GimpImageOfTitle(title))
                return *image;
        }
        return -1;
    }

    // Hears of every file closed after writing in the private folder; the run's output among them.
    bool WatchFolder(std::string* why) {
        if (m_inotify >= 0)
            return true;
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0 || ::inotify_add_watch(m_inotify, m_folder.c_str(), IN_CLOSE_WRITE) < 0) {
            *why = m_folder + ": " + std::strerror(errno);
            if (m_inotify >= 0)
                ::close(m_inotify);
            m_inotify = -1;
            return false;
        }
        m_closed = std::make_unique<QSocketNotifier>(m_inotify, QSocketNotifier::Read);
        QObject::connect(m_closed.get(), &QSocketNotifier::activated,
                         [this] { fw::Dispatch("GIMP run output closed", [this] { Closed(); }); });
        return true;
    }

    void Queued(const QDBusMessage& reply) {
        m_call.reset();
        if (!m_running)
            return;
        // BatchRun answers one boolean; anything else is no answer to it.
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
                              reply.arguments().front().metaType() == QMetaType::fromType<bool>();
        if (answered && reply.arguments().front().toBool())
            return;             // queued: the close of the output says the rest
        RemoveRunFiles(); // its leave to begin too: a command GIMP did not take never runs later
        if (std::optional<RunOutcome> failure = BusFailure(reply))
            Finish(std::move(*failure));
        else
            Finish({answered ? RunOutcome::Status::Refused : RunOutcome::Status::Garbled, {}});
    }

    void Closed() {
        alignas(inotify_event) char buffer[4096];
        bool ours = false;
        for (;;) {
            ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_running && m_folder + "/" + event->name == m_output)
                    ours = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (ours)
            Ended();
    }

    void Ended() {
        std::optional<std::string> output = ReadSmallFile(m_output, kMostOutput);
        RemoveRunFiles();
        if (m_stopAsked) {
            Finish({RunOutcome::Status::Stopped, {}});
            return;
        }
        std::string_view text = output ? std::string_view(*output) : std::string_view();
        const std::string end = "\nend " + m_token + "\n";
        if (text.size() >= end.size() && text.substr(text.size() - end.size()) == end) {
            Finish({RunOutcome::Status::Ran, {}});
            return;
        }
        if (text.substr(0, m_token.size() + 1) == m_token + "\n")
            text.remove_prefix(m_token.size() + 1);
        std::string said = LastLines(text, 6);
        if (!m_link.empty()) // Script-Fu names the file it loaded where the error is: the script's
            said = ReplaceAll(said, m_link, m_script);
        Finish(said.empty() ? RunOutcome{RunOutcome::Status::Unfinished, {}}
                            : RunOutcome{RunOutcome::Status::Failed, said});
    }

    void GimpGone() {
        if (!m_running)
            return;
        // A script that was running ends with GIMP, and its output is closed: wait for that a little.
        QTimer::singleShot(kGoneWaitMs, &m_context, [this, token = m_token] {
            fw::Dispatch("GIMP gone during a run", [this, token] {
                if (!m_running || token != m_token)
                    return;
                RemoveRunFiles();
                Finish(m_stopAsked ? RunOutcome{RunOutcome::Status::Stopped, {}}
                                   : RunOutcome{RunOutcome::Status::HostQuit, {}});
            });
        });
    }

    // Ends the evaluator running this run, found as GIMP's child that has the run's output open.
    bool KillEvaluator() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || bus.interface() == nullptr)
            return false;
        QDBusReply<uint> gimp = bus.interface()->servicePid(QString::fromLatin1(kGimpBusName));
        if (!gimp.isValid() || gimp.value() <= 1)
            return false;
        for (pid_t child : ChildrenOf(static_cast<pid_t>(gimp.value()))) {
            if (ProcessName(child) == kEvaluatorName && HasOpen(child, m_output)) {
                ::kill(child, SIGKILL);
                return true;
            }
        }
        return false;
    }

    // Ends the run: its evaluator when it has begun (its output's close then ends the run here);
    // when it has not begun after a while, the run is cancelled before it begins.
    void StopEvaluator() {
        if (!m_running || KillEvaluator())
            return;
        if (++m_stopTries < kStopRetries) {
            QTimer::singleShot(kStopRetryMs, &m_context, [this, token = m_token] {
                if (m_running && token == m_token)
                    StopEvaluator();
            });
            return;
        }
        // Without its file the command does nothing when GIMP comes to it. Should it have begun just
        // now, it is ended, and its output's close ends the run.
        ::unlink(m_go.c_str());
        if (ReadSmallFile(m_output, 0) && KillEvaluator())
            return;
        RemoveRunFiles();
        Finish({RunOutcome::Status::Stopped, {}});
    }

    // The run's files in the private folder.
    void RemoveRunFiles() {
        ::unlink(m_go.c_str());
        ::unlink(m_output.c_str());
        if (!m_link.empty())
            ::unlink(m_link.c_str());
    }

    std::string m_problem; // why scripts cannot run in GIMP at all, when they cannot
    std::string m_folder;  // the private runtime folder
    std::string m_token;
    std::string m_output; // what the run says, in the private folder
    std::string m_go;     // the run's leave to begin
    std::string m_script; // the script the run loads
    std::string m_link;   // the link to it that Script-Fu is given, or nothing when none was made
    int m_stopTries = 0;
    int m_inotify = -1;
    std::unique_ptr<QDBusPendingCallWatcher> m_call;
    std::unique_ptr<QSocketNotifier> m_closed;
    std::unique_ptr<QDBusServiceWatcher> m_gone;
};

} // namespace

std::optional<int> GimpImageOfTitle(std::string_view title) {
    // "-<image>.<view>" followed by a space or the end; the last such, since a file's name comes
    // before it and may hold anything.
    for (std::size_t dash = title.rfind('-'); dash != std::string_view::npos;
         dash = dash == 0 ? std::string_view::npos : title.rfind('-', dash - 1)) {
        std::size_t at = dash + 1;
        auto digits = [&] {
            std::size_t start = at;
            while (at < title.size() && title[at] >= '0' && title[at] <= '9')
                ++at;
            return at - start;
        };
        std::size_t imageDigits = digits();
        std::size_t imageEnd = at;
        if (imageDigits == 0 || imageDigits > 9 || at >= title.size() || title[at] != '.')
            continue;
        ++at;
        if (digits() == 0 || (at < title.size() && title[at] != ' '))
            continue;
        int image = 0;
        for (std::size_t i = dash + 1; i < imageEnd; ++i)
            image = image * 10 + (title[i] - '0');
        return image;
    }
    return std::nullopt;
}

std::optional<std::string> GimpRunCommand(std::string_view script, std::string_view output,
                                          std::string_view go, std::string_view token, int image) {
    std::optional<std::string> scriptText = SchemeText(script);
    std::optional<std::string> outputText = SchemeText(output);
    std::optional<std::string> goText = SchemeText(go);
    std::optional<std::string> tokenText = SchemeText(token);
    std::optional<std::string> endText = SchemeText("end " + std::string(token));
    if (!scriptText || !outputText || !goText || !tokenText || !endText)
        return std::nullopt;
    // Script-Fu's error ends the whole command after printing to the current output port: the file
    // then lacks its last line, and holds the error.
    return "(define korvane-image " + std::to_string(image) +
           ")\n"
           "(define korvane-drawable -1)\n"
           "(let ((korvane-go (open-input-file " +
           *goText +
           ")))\n"
           " (if korvane-go\n"
           "  (let ((korvane-output (open-output-file " +
           *outputText +
           ")))\n"
           "   (close-input-port korvane-go)\n"
           "   (set-output-port korvane-output)\n"
           "   (display " +
           *tokenText +
           ")\n"
           "   (newline)\n"
           "   (if (and (>= korvane-image 0) (= TRUE (car (gimp-image-is-valid korvane-image))))\n"
           "       (set! korvane-drawable (car (gimp-image-get-active-drawable korvane-image)))\n"
           "       (set! korvane-image -1))\n"
           "   (load " +
           *scriptText +
           ")\n"
           "   (gimp-displays-flush)\n"
           "   (newline)\n"
           "   (display " +
           *endText +
           ")\n"
           "   (newline)\n"
           "   (close-output-port korvane-output))))\n";
}

std::unique_ptr<Host> MakeGimpHost() {
    return std::make_unique<GimpHost>();
}

} // namespace korvane::bridge
