// The application object: the toolkit underneath everything else. main() makes it first and it goes
// last.
#pragma once

#include <memory>
#include <string>

class QApplication;
class QIcon;
class QTranslator;

namespace fw {

// The program's own icon (data/korvane.svg, drawn at build time), which its windows show.
QIcon ProgramIcon();

class Application {
public:
    // Starts the toolkit when no one has yet (tests start their own).
    Application(int& argc, char** argv);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The language of the toolkit's own texts (the buttons of message boxes and of the folder dialog),
    // e.g. "ja". False when the toolkit has no translation for it; its texts then stay English.
    bool UseToolkitLanguage(const std::string& language);

private:
    std::unique_ptr<QApplication> m_ownQt;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace fw
