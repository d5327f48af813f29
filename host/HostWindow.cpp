// HostWindow: a label and a list.
#include "host/HostWindow.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace korvane::host {
namespace {

// A path for the eye: its bytes decoded as the file system names them, a newline shown as "⏎".
QString Shown(const std::string& path) {
    // The byte count is passed so that all of the string's bytes are taken, not just those up to a
    // first NUL. decodeName reads the bytes as the file system encodes names, so a path in that
    // encoding shows as its characters.
    QString text = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    // A newline inside a path would break the list item across lines, so it is shown as one
    // visible mark instead.
    text.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    return text;
}

} // namespace

HostWindow::HostWindow(const std::string& version, const std::string& socketPath) {
    setWindowTitle(QStringLiteral("Illustrator"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Illustrator %1 (stand-in)\n%2")
                                   .arg(QString::fromStdString(version), Shown(socketPath)),
                               this);
    // Selectable, so the version and socket path can be copied from the window.
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(heading);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("scripts"));
    layout->addWidget(m_list);
    resize(520, 300);
}

void HostWindow::addScript(const std::string& kind, const std::string& path) {
    // Each entry reads as kind, a space, then the path, e.g. "goas /tmp/a.scpt".
    m_list->addItem(QString::fromStdString(kind) + QLatin1Char(' ') + Shown(path));
    m_list->scrollToBottom();
}

void HostWindow::addRefusal(const std::string& why) {
    // Refusals share the list with the scripts; only the prefix sets them apart.
    m_list->addItem(QStringLiteral("refused: ") + QString::fromStdString(why));
    m_list->scrollToBottom();
}

} // namespace korvane::host
