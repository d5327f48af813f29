// The Linux answers of the five helper scripts and of the activate event: X11 (EWMH) for the front
// application and activation, the host stand-in's local socket for the host's version and scripts.
#include "bridge/Bridge.h"
#include "framework/Runtime.h"
#include "framework/Window.h"
#include "platform/linux/ActiveWindowWatch.h"
#include "platform/linux/HostLink.h"
#include "platform/linux/QuitSignals.h"
#include "platform/linux/X11Desktop.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QWindow>
#include <cstdlib>
#include <iostream>
#include <xcb/xcb.h>

namespace korvane::bridge {
namespace {

constexpr const char* kHostClass = "Illustrator";
constexpr const char* kHostCreator = "ART5";
// How long an activation may take before the palette goes on without it.
constexpr int kActivationWaitMs = 500;

class LinuxPlatformService : public Service {
public:
    explicit LinuxPlatformService(fw::Runtime& runtime) : m_runtime(runtime) {}

    std::string Run(const Script& script, const std::vector<Argument>& arguments) override {
        return RunTelling(script, arguments).result;
    }

    Outcome RunTelling(const Script& script, const std::vector<Argument>& arguments) override {
        if (script.name == "frontAppli") {
            std::optional<std::string> front = m_desktop.FrontClass();
            if (!front)
                return {{}, true, {}}; // no X server to ask: the front is unknown
            return {*front, false, {}};
        }
        if (script.name == "acctivemyapp") {
            ActivatePalette();
            return {};
        }
        if (script.name == "getAiVer")
            return AskHost(script, hostlink::Request::Version, {});
        if (script.name == "goas" || script.name == "gojs") {
            const std::string* path =
                arguments.empty() ? nullptr : std::get_if<std::string>(&arguments.front());
            if (path == nullptr) {
                std::cerr << "korvane: bridge: " << script.name << ": no script path given" << std::endl;
                return {{}, true, RunOutcome{RunOutcome::Status::NotPassable, {}}};
            }
            auto request =
                script.name == "goas" ? hostlink::Request::AppleScript : hostlink::Request::JavaScript;
            return AskHost(script, request, *path);
        }
        std::cerr << "korvane: bridge: " << script.name << ": not served on this platform" << std::endl;
        return {{}, true, {}};
    }

    bool SendAppleEvent(const std::string& eventClass, const std::string& eventID,
                        const std::string& creator) override {
        if (eventClass != "misc" || eventID != "actv" || creator != kHostCreator) {
            std::cerr << "korvane: bridge: the event " << eventClass << "/" << eventID << " to " << creator
                      << " is not served on this platform" << std::endl;
            return false;
        }
        std::optional<std::uint32_t> host = m_desktop.FindClient(kHostClass);
        if (!host) {
            std::cerr << "korvane: bridge: activate: no " << kHostClass << " window" << std::endl;
            return false;
        }
        // The host is there, so the event reached it, even if the window manager is slow to obey.
        if (!m_desktop.Activate(*host, kActivationWaitMs))
            std::cerr << "korvane: bridge: activate: " << kHostClass << " did not come to the front"
                      << std::endl;
        return true;
    }

    void WatchFront(std::function<void()> changed) override {
        m_activeWindowWatch.reset();
        m_activeWindowWatch = std::make_unique<ActiveWindowWatch>(std::move(changed));
    }

private:
    Outcome AskHost(const Script& script, hostlink::Request request, const std::string& argument) {
        std::string why;
        hostlink::Failure failure;
        std::optional<std::string> answer = hostlink::Ask(
            request, argument, script.timeoutMs, &why, fw::linuxplatform::QuitSignalDescriptor(), &failure);
        if (!answer) {
            std::cerr << "korvane: bridge: " << script.name << ": " << why << std::endl;
            return {{}, true, ForTheUser(failure)};
        }
        return {*answer, false, {}};
    }

    // Why the host did not run the script; nothing when there is nothing to tell.
    static std::optional<RunOutcome> ForTheUser(const hostlink::Failure& failure) {
        using Status = RunOutcome::Status;
        switch (failure.kind) {
        case hostlink::Failure::NoHost:
            return RunOutcome{Status::Absent, {}};
        case hostlink::Failure::Refused:
            return RunOutcome{Status::Refused, failure.hostText};
        case hostlink::Failure::NoAnswer:
            return RunOutcome{Status::NoAnswer, {}};
        case hostlink::Failure::BadPath:
            return RunOutcome{Status::NotPassable, {}};
        case hostlink::Failure::GivenUp:
            return std::nullopt; // quitting: nothing more is shown
        }
        return std::nullopt;
    }

    void ActivatePalette() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            std::cerr << "korvane: bridge: acctivemyapp: not on an X11 display" << std::endl;
            return;
        }
        const std::vector<fw::Window*>& windows = m_runtime.OpenWindows();
        if (windows.empty() || !windows.front()->NativeWindow()->isVisible())
            return; // nothing on screen to bring forward; what is shown next takes the front itself
        // Qt's window id is the client window; the window manager's frame around it is not asked for.
        auto window = static_cast<std::uint32_t>(windows.front()->NativeWindow()->winId());
        // Asked to the front, the palette takes the focus, even when it has only just been shown (and
        // shown as a window that takes none).
        if (QWindow* handle = windows.front()->NativeWindow()->windowHandle()) {
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            // The change goes over the toolkit's connection, the request over ours: the server has
            // the change before the window manager hears the request.
            if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
                std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()),
                                                    nullptr));
        }
        if (!m_desktop.Activate(window, kActivationWaitMs))
            std::cerr << "korvane: bridge: acctivemyapp: the palette did not come to the front" << std::endl;
    }

    fw::Runtime& m_runtime;
    X11Desktop m_desktop;
    std::unique_ptr<ActiveWindowWatch> m_activeWindowWatch;
};

} // namespace

std::unique_ptr<Service> MakePlatformService(fw::Runtime& runtime) {
    return std::make_unique<LinuxPlatformService>(runtime);
}

} // namespace korvane::bridge
