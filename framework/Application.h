// The application object, the event loop and the toolkit underneath.
#pragma once

#include <memory>

class QApplication;

namespace fw {

class MenuBar;

class Application {
public:
    // Starts the toolkit when no one has yet (tests start their own).
    Application(int& argc, char** argv);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    std::shared_ptr<MenuBar> MenuBarRef;

    // Runs the event loop until Quit; returns the exit code.
    int Run();

    // The application's quit, as the Quit menu item, Cmd+Q and the platform's quit request (SIGTERM,
    // SIGINT, SIGHUP) run it: every open window closes, then the loop ends with code 0.
    static void QuitRequested();

private:
    std::unique_ptr<QApplication> m_ownQt;
};

} // namespace fw
