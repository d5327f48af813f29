// What the hosts that are desktop applications (Inkscape, GIMP) share: one run in flight, whose end
// is told on the event loop, and the host's window brought forward by its class.
#pragma once

#include "bridge/Hosts.h"
#include "platform/linux/X11Desktop.h"

#include <QObject>
#include <functional>
#include <string>

namespace korvane::bridge {

class DesktopHost : public ScriptHost {
public:
    bool BringForward() override;

protected:
    // `windowClass`: the WM_CLASS class of the host's windows.
    explicit DesktopHost(std::string windowClass) : m_windowClass(std::move(windowClass)) {}

    // A run begins; `done` is told how it ended.
    void Begin(std::function<void(RunOutcome)> done);
    // The run in flight has ended: `done` is told, always later, on the event loop.
    void Finish(RunOutcome outcome);

    bool m_running = false;
    bool m_stopAsked = false;
    X11Desktop m_desktop;
    QObject m_context; // what is still to be done for a run goes with the host

private:
    std::string m_windowClass;
    std::function<void(RunOutcome)> m_done;
};

} // namespace korvane::bridge
