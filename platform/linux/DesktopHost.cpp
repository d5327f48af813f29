// A desktop host's run ends on the event loop; its window comes forward through the window manager.
#include "platform/linux/DesktopHost.h"

#include "framework/Runtime.h"

#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <unistd.h>

namespace korvane::bridge {

// How long the host's window may take to become the active one.
constexpr int kActivationWaitMs = 500;

bool DesktopHost::RunsByName(std::string_view name) const {
    return OneOf(Extension(name), m_profile.files);
}

bool DesktopHost::IsFront(std::string_view front) const {
    return NamedBy(front, m_profile.front);
}

Forward DesktopHost::BringForward() {
    // Only under X11 (xcb) can the window be found by class, and the first front answer is that
    // class; a profile with no answers has nothing to look for.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || m_profile.front.empty())
        return Forward::NoWindow;
    std::optional<std::uint32_t> window = m_desktop.FindClient(std::string(m_profile.front.front()));
    if (!window)
        return Forward::NoWindow;
    // A window that was found but is not active within the wait still counts as brought: the
    // shortfall is only reported on stderr.
    if (!m_desktop.Activate(*window, kActivationWaitMs))
        std::cerr << "korvane: " << m_profile.name << " did not come to the front" << std::endl;
    return Forward::Brought;
}

void DesktopHost::Begin(std::function<void(RunOutcome)> done) {
    m_done = std::move(done);
    m_running = true;
    // Cleared per run so that a stop asked for during an earlier run does not carry over into this
    // one.
    m_stopAsked = false;
}

void DesktopHost::Finish(RunOutcome outcome) {
    m_running = false;
    // Moved out and cleared before scheduling, so a second Finish for the same run hands over an
    // empty function and `done` is told at most once, and a Begin from inside `done` is not
    // overwritten.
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

std::string DesktopHost::NewToken() {
    // The counter keeps two runs in the same clock tick apart, and the pid keeps palettes apart,
    // e.g. "4242-3-<ticks>" for process 4242's third run.
    return std::to_string(::getpid()) + "-" + std::to_string(++m_runs) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::optional<RunOutcome> BusFailure(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ErrorMessage)
        return std::nullopt;
    const QString name = reply.errorName();
    // Both names mean that no process currently owns the host's bus name.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return RunOutcome{RunOutcome::Status::NotRunning, {}};
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return RunOutcome{RunOutcome::Status::NoAnswer, {}};
    return RunOutcome{RunOutcome::Status::BusError, reply.errorMessage().toStdString()};
}

} // namespace korvane::bridge
