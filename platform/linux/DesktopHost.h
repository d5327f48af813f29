// What the hosts that are desktop applications (Inkscape, GIMP) share: their profile (name, window
// class and the front application's answers that mean them, the files they run, what a stop leaves),
// one run in flight whose end is told on the event loop, each run's token, what a failed bus call
// means, and the host's window brought forward by its class.
#pragma once

#include "bridge/Hosts.h"
#include "platform/linux/X11Desktop.h"

#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane::bridge {

// What a failed call to a host on the bus means: the host gone, not answering in time, or any other
// error, with the bus's own text; nothing when the reply is no error.
std::optional<RunOutcome> BusFailure(const QDBusMessage& reply);

class DesktopHost : public Host {
public:
    struct Profile {
        std::string_view name;                   // as the user's messages name it
        std::span<const std::string_view> front; // the front application's answers that mean it; the
                                                 // first is the WM_CLASS class of its windows
        std::span<const std::string_view> files; // the extensions of the files it runs
        AfterStop afterStop;
    };

    std::string_view Name() const override { return m_profile.name; }
    bool RunsByName(std::string_view name) const override;
    bool IsFront(std::string_view front) const override;
    AfterStop WhatStopLeaves() const override { return m_profile.afterStop; }
    Forward BringForward() override;

protected:
    explicit DesktopHost(const Profile& profile) : m_profile(profile) {}

    // A run begins; `done` is told how it ended.
    void Begin(std::function<void(RunOutcome)> done);
    // The run in flight has ended: `done` is told, always later, on the event loop.
    void Finish(RunOutcome outcome);
    // A token for a new run, known to this palette alone: its process, the run's number and the time.
    std::string NewToken();
    bool m_running = false;
    bool m_stopAsked = false;
    X11Desktop m_desktop;
    QObject m_context; // what is still to be done for a run goes with the host

private:
    Profile m_profile;
    std::function<void(RunOutcome)> m_done;
    unsigned long m_runs = 0;
};

} // namespace korvane::bridge
