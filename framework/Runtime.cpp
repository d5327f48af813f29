// Dispatch, Quit and the runtime.
#include "framework/Runtime.h"

#include "framework/Platform.h"
#include "framework/Window.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace fw {
namespace {

// The one runtime alive. Not an owner: main() owns it, and it clears this when it goes.
Runtime* g_runtime = nullptr;

} // namespace

void Dispatch(std::string_view handler, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        std::cerr << "korvane: unhandled " << error.what() << " in " << handler << std::endl;
    } catch (...) {
        std::cerr << "korvane: unhandled exception in " << handler << std::endl;
    }
}

void Quit(int code) {
    if (Runtime* runtime = Runtime::Current())
        runtime->EndLoop(code);
    else
        QCoreApplication::exit(code);
}

Runtime::Runtime(std::unique_ptr<Platform> platform) : m_platform(std::move(platform)) {
    g_runtime = this;
    // The toolkit may end the process itself from inside the event loop (Qt's X11 layer calls exit()
    // when the display goes away). Registered once; it acts only while a runtime runs its loop.
    static const bool registered = std::atexit(&Runtime::OnProcessExit) == 0;
    (void)registered;
    if (QCoreApplication::instance() != nullptr)
        m_platform->WatchQuitRequests([this] { Dispatch("Quit", [this] { RequestQuit(); }); });
}

Runtime::~Runtime() {
    ReleaseWindows();
    if (g_runtime == this)
        g_runtime = nullptr;
}

void Runtime::ReleaseWindows() {
    // Newest first: a window made later may refer to one made before it.
    while (!m_windows.empty())
        m_windows.pop_back();
    m_openWindows.clear();
}

Runtime* Runtime::Current() {
    return g_runtime;
}

bool Runtime::Quitting() const {
    return m_quitting || m_platform->QuitRequestPending();
}

void Runtime::RequestQuit() {
    m_quitting = true;
    // Closing one window may close others, so work on a copy.
    std::vector<Window*> windows = m_openWindows;
    for (Window* window : windows)
        window->Close();
    if (m_openWindows.empty())
        EndLoop(0);
}

void Runtime::EndLoop(int code) {
    m_quitting = true;
    m_exitCode = code;
    QCoreApplication::exit(code);
}

int Runtime::RunLoop() {
    // A quit the system asked for before the loop ran (during start-up) is handled now.
    if (!m_quitting && m_platform->QuitRequestPending())
        Dispatch("Quit", [this] { RequestQuit(); });
    if (m_quitting || m_openWindows.empty()) {
        m_running = false;
        return m_exitCode;
    }
    m_running = true;
    int code = QCoreApplication::exec();
    m_running = false;
    return code;
}

void Runtime::NoteOpened(Window* window) {
    m_openWindows.push_back(window);
}

void Runtime::NoteClosed(Window* window) {
    m_openWindows.erase(std::remove(m_openWindows.begin(), m_openWindows.end(), window), m_openWindows.end());
}

void Runtime::OnProcessExit() {
    if (g_runtime != nullptr && g_runtime->m_running)
        g_runtime->EndedFromInside();
}

void Runtime::EndedFromInside() {
    m_running = false;
    m_quitting = true;
    std::cerr << "korvane: the toolkit ended the program (was the display lost?); closing as at Quit"
              << std::endl;
    // Each window's Close event runs, so that what it keeps is saved; the toolkit is not asked to hide
    // anything, for its connection may be gone.
    std::vector<Window*> windows = m_openWindows;
    for (Window* window : windows)
        window->RunCloseEvent();
    // Nothing else of the program may run now: the rest of exit() would tear down objects that still
    // refer to the dead connection.
    std::fflush(nullptr);
    ::_exit(1);
}

} // namespace fw
