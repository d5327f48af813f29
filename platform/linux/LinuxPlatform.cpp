// The framework's platform on Linux: the framework's Qt dialogs, the desktop's opener (xdg-open), the
// file manager over D-Bus, the text editor from the desktop's entries, the clipboard, type codes in
// an extended attribute, the quit signals, and keys taken from the X server.
#include "framework/Dialogs.h"
#include "framework/FolderItem.h"
#include "framework/Platform.h"
#include "framework/Process.h"
#include "framework/QtDialogs.h"
#include "framework/Text.h"
#include "framework/Window.h"
#include "platform/Native.h"
#include "platform/linux/GimpHost.h"
#include "platform/linux/InkscapeHost.h"
#include "platform/linux/KeyGrabs.h"
#include "platform/linux/ProcessStart.h"
#include "platform/linux/QuitSignals.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/TextEditor.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/XcbDisplay.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMimeData>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace fw {
namespace {

class LinuxPlatform : public Platform {
public:
    LinuxPlatform() { linuxplatform::QuietDisplayConnectionLoss(); }

    void ShowMessage(Window* parent, const std::string& text) override {
        qtdialogs::ShowMessage(parent, text);
    }

    FolderItemRef ChooseFolder(Window* parent, const SelectFolderDialog& request) override {
        return qtdialogs::ChooseFolder(parent, request);
    }

    ShortcutDialog::Result EditShortcut(Window* parent, const ShortcutDialog& request) override {
        return qtdialogs::EditShortcut(parent, request);
    }

    std::vector<KeyGrabFailure> GrabKeys(const std::vector<std::string>& keys,
                                         std::function<void(const std::string& keys)> pressed) override {
        return m_keys.Grab(keys, std::move(pressed));
    }

    void ReleaseKeys() override { m_keys.Release(); }

    // On X11 the palette is a utility window, mapped taking no focus. Not in a Wayland session, whose
    // compositor (weston) pins such an XWayland window to the screen's corner and lets no one move it,
    // and moves XWayland windows without a ConfigureNotify; but sway, which tiles every other
    // window, floats a utility window where it asks to be.
    FloatingRules FloatingWindowRules() const override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return {};
        const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
        const bool sway = qEnvironmentVariableIsSet("SWAYSOCK");
        return {!wayland || sway, true, wayland && !sway};
    }

    std::optional<std::pair<int, int>> WindowOrigin(const Window& window) override {
        const QWidget* native = window.NativeWindow();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || native->internalWinId() == 0)
            return std::nullopt;
        return m_desktop.OriginOf(static_cast<std::uint32_t>(native->internalWinId()));
    }

    void Launch(const FolderItem& item,
                bool /*activate: the started program takes the front itself*/) override {
        const std::string path = item.AbsolutePath();
        struct stat info {};
        bool program =
            ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
        bool started = program ? StartDetached(path, {}) : StartDetached("xdg-open", {path});
        if (!started)
            std::cerr << "korvane: could not launch " << path << std::endl;
    }

    InstanceClaim ClaimSingleInstance(std::function<void()> comeForward) override {
        return m_instance.Claim(std::move(comeForward));
    }

    void ShowInFileManager(const std::string& path) override {
        // The folder that holds the item, opened as the last resort.
        std::size_t slash = path.rfind('/');
        std::string folder =
            slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            OpenFolder(folder);
            return;
        }
        // The path's bytes, percent-encoded: a name that is not UTF-8 still names the same file.
        QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
        QString uri = QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // With a startup notification id that carries the time of the request, the window manager
        // lets the file manager's window take the focus: it opens for the user's click.
        call << QStringList{uri} << StartupId();
        // Asked without waiting: a file manager started on demand may take seconds to answer.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerWaitMs), qApp);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [folder](QDBusPendingCallWatcher* finished) {
                             if (finished->isError()) {
                                 std::cerr << "korvane: no file manager answered ("
                                           << finished->error().name().toStdString() << "); opening "
                                           << folder << std::endl;
                                 OpenFolder(folder);
                             }
                             finished->deleteLater();
                         });
    }

    // "<unique part>_TIME<X server time>", as startup notification has it; empty off X11.
    QString StartupId() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return {};
        std::optional<std::uint32_t> now = m_desktop.Now();
        if (!now || *now == XCB_CURRENT_TIME)
            return {};
        return QStringLiteral("korvane-%1-%2_TIME%3").arg(::getpid()).arg(++m_startups).arg(*now);
    }

    bool OpenInTextEditor(const std::string& path) override {
        std::optional<std::vector<std::string>> command = linuxplatform::TextEditorCommand(path);
        if (!command)
            return false;
        std::string program = command->front();
        command->erase(command->begin());
        if (StartDetached(program, *command))
            return true;
        std::cerr << "korvane: could not start the text editor " << program << std::endl;
        return false;
    }

    void SetClipboardText(const std::string& text) override {
        QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
        if (IsUtf8(text)) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(bytes));
            return;
        }
        // As text, the toolkit would turn each byte that is not UTF-8 into U+FFFD, a path to no file:
        // the plain text goes as the bytes themselves (on X11 also as UTF8_STRING and STRING).
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain"), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
    }

    void WatchQuitRequests(std::function<void()> quit) override { m_quitSignals.emplace(std::move(quit)); }

    bool QuitRequestPending() const override {
        return m_quitSignals.has_value() && linuxplatform::QuitSignalArrived();
    }

private:
    // Long enough for a file manager to be started by the bus.
    static constexpr int kFileManagerWaitMs = 25000;

    static void OpenFolder(const std::string& folder) {
        if (!StartDetached("xdg-open", {folder}))
            std::cerr << "korvane: could not open " << folder << std::endl;
    }

    std::optional<linuxplatform::QuitSignals> m_quitSignals;
    linuxplatform::SingleInstance m_instance;
    linuxplatform::KeyGrabs m_keys;
    korvane::bridge::X11Desktop m_desktop; // the X server's clock for startup ids, windows' places
    unsigned m_startups = 0;
};

} // namespace

std::unique_ptr<Platform> MakeNativePlatform() {
    return std::make_unique<LinuxPlatform>();
}

std::string PrepareToolkit() {
    // The front application can only be read on X11: Qt would take Wayland whenever a Wayland session
    // is on, and the palette would hide for good. XWayland serves X11 clients in such sessions.
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen == nullptr || chosen[0] == '\0') {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        chosen = "xcb";
    }
    if (std::string(chosen).rfind("xcb", 0) != 0)
        return {}; // the user's choice (offscreen for tests, say) is theirs to answer for
    if (std::optional<linuxplatform::XcbDisplay> display = linuxplatform::ConnectToDisplay()) {
        xcb_disconnect(display->connection);
        return {};
    }
    const char* display = std::getenv("DISPLAY");
    return std::string("cannot reach an X display (DISPLAY=") + (display != nullptr ? display : "unset") +
           "); Korvane needs X11, or XWayland in a Wayland session";
}

} // namespace fw

namespace korvane::bridge {

std::vector<std::unique_ptr<Host>> MakeNativeHosts() {
    std::vector<std::unique_ptr<Host>> hosts;
    hosts.push_back(MakeInkscapeHost());
    hosts.push_back(MakeGimpHost());
    return hosts;
}

} // namespace korvane::bridge
