// Application: owns the toolkit.
#include "framework/Application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace fw {

namespace {

// The toolkit's word that its X connection broke, held back: the toolkit ends the process right
// after it, and the runtime's one line at that end speaks for the program (it does not return). When
// no runtime runs then, the held line is written at exit as it came.
std::string g_heldLine;

void WriteHeldLine() {
    if (!g_heldLine.empty())
        std::cerr << g_heldLine << std::endl;
}

// The toolkit's own diagnostics go out as the program's: one line each, with the program's prefix.
void ToStandardError(QtMsgType, const QMessageLogContext& context, const QString& message) {
    std::string line = "korvane: ";
    const bool plain = context.category == nullptr || std::strcmp(context.category, "default") == 0;
    if (!plain)
        line += std::string(context.category) + ": ";
    line += message.toStdString();
    if (plain && message.startsWith(QStringLiteral("The X11 connection broke"))) {
        g_heldLine = std::move(line);
        return;
    }
    std::cerr << line << std::endl;
}

// The toolkit's texts in the user's language, but for the system's error texts, which the toolkit
// keeps under "QIODevice" and puts in its warnings: those reach standard error only, in English.
class ToolkitTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (context != nullptr && std::strcmp(context, "QIODevice") == 0)
            return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

} // namespace

Application::Application(int& argc, char** argv) {
    // Before the runtime registers its own: handlers run in reverse, and the runtime's ends the process.
    static const bool heldLineAtExit = std::atexit(&WriteHeldLine) == 0;
    (void)heldLineAtExit;
    qInstallMessageHandler(ToStandardError);
    if (QApplication::instance() == nullptr)
        m_ownQt = std::make_unique<QApplication>(argc, argv);
    // The toolkit takes the user's locale for everything; the texts the user sees are the program's
    // own (Japanese), while the system's error texts on standard error stay in English, as the rest
    // of the diagnostics.
    std::setlocale(LC_MESSAGES, "C");
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    // For taskbars and window switchers, on every window, message boxes without a parent included.
    QGuiApplication::setWindowIcon(ProgramIcon());
    // The palette hides and shows itself; closing a message box while it is hidden must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {32, 128})
        icon.addFile(QStringLiteral(":/korvane/korvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool Application::UseToolkitLanguage(const std::string& language) {
    auto translator = std::make_unique<ToolkitTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    return true;
}

} // namespace fw
