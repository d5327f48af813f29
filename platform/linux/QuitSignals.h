// The system's quit requests on Linux: SIGTERM, SIGINT and SIGHUP. Signals belong to the whole
// process, so what they leave behind is process-wide too; the platform object that watches them
// installs the handlers and takes them away again.
#pragma once

#include <functional>

class QSocketNotifier;

namespace fw::linuxplatform {

class QuitSignals {
public:
    // Installs the handlers; `quit` runs on the event loop after each request.
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    std::function<void()> m_quit;
    QSocketNotifier* m_notifier = nullptr;
};

// Installs the handlers for the whole run, before the toolkit starts: a quit signal from then on is
// noted (QuitSignalArrived) and waits for a QuitSignals to act on it; one that arrives after the last
// QuitSignals has gone ends nothing. For the program's start; tests use QuitSignals alone.
void CatchQuitSignalsForTheRun();

// True once a quit signal has arrived (since the handlers were installed).
bool QuitSignalArrived();
// A descriptor that becomes readable when a quit signal arrives, for waits that must end then;
// -1 while no one watches the signals.
int QuitSignalDescriptor();

} // namespace fw::linuxplatform
