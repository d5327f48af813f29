// A desktop host's run ends on the event loop; its window comes forward through the window manager.
#include "platform/linux/DesktopHost.h"

#include "framework/Runtime.h"

#include <QGuiApplication>
#include <QTimer>
#include <iostream>

namespace korvane::bridge {

// How long the host's window may take to become the active one.
constexpr int kActivationWaitMs = 500;

bool DesktopHost::BringForward() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    std::optional<std::uint32_t> window = m_desktop.FindClient(m_windowClass);
    if (!window)
        return false;
    if (!m_desktop.Activate(*window, kActivationWaitMs))
        std::cerr << "korvane: " << Profile().name << " did not come to the front" << std::endl;
    return true;
}

void DesktopHost::Begin(std::function<void(RunOutcome)> done) {
    m_done = std::move(done);
    m_running = true;
    m_stopAsked = false;
}

void DesktopHost::Finish(RunOutcome outcome) {
    m_running = false;
    std::function<void(RunOutcome)> done = std::move(m_done);
    m_done = nullptr;
    // Always later, on the loop, as a run that went to the host ends.
    QTimer::singleShot(0, &m_context, [done = std::move(done), outcome = std::move(outcome)] {
        fw::Dispatch("host run done", [&] {
            if (done)
                done(outcome);
        });
    });
}

} // namespace korvane::bridge
