// The application object, the event loop and the toolkit underneath.
#pragma once

#include <memory>
#include <string>

class QApplication;
class QTranslator;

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

    // The language of the toolkit's own texts (the buttons of message boxes and of the folder dialog),
    // e.g. "ja". False when the toolkit has no translation for it; its texts then stay English.
    bool UseToolkitLanguage(const std::string& language);

    // Runs the event loop until Quit; returns the exit code.
    int Run();

    // The application's quit, as the Quit menu item, Cmd+Q and the platform's quit request (SIGTERM,
    // SIGINT, SIGHUP) run it: every open window closes, then the loop ends with code 0.
    static void QuitRequested();

private:
    std::unique_ptr<QApplication> m_ownQt;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace fw
