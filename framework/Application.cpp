// Application: owns the toolkit.
#include "framework/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace fw {

Application::Application(int& argc, char** argv) {
    if (QApplication::instance() == nullptr)
        m_ownQt = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    // The palette hides and shows itself; closing a message box while it is hidden must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

bool Application::UseToolkitLanguage(const std::string& language) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

} // namespace fw
