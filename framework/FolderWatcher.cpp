// FolderWatcher on QFileSystemWatcher, whose Linux engine is inotify.
#include "framework/FolderWatcher.h"

#include "framework/Runtime.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace fw {
namespace {

QString QtPath(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathOf(const QString& path) {
    QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

FolderWatcher::FolderWatcher()
    : m_watcher(std::make_unique<QFileSystemWatcher>()), m_quiet(std::make_unique<QTimer>()),
      m_latest(std::make_unique<QTimer>()) {
    m_quiet->setSingleShot(true);
    m_latest->setSingleShot(true);
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(),
                     [this](const QString&) { Note(); });
    QObject::connect(m_quiet.get(), &QTimer::timeout, m_quiet.get(), [this] { Report(); });
    QObject::connect(m_latest.get(), &QTimer::timeout, m_latest.get(), [this] { Report(); });
}

FolderWatcher::~FolderWatcher() = default;

std::vector<std::string> FolderWatcher::Watch(const std::vector<std::string>& folders) {
    // Sets, not lists: a script folder may hold thousands of folders.
    QSet<QString> wanted;
    wanted.reserve(static_cast<qsizetype>(folders.size()));
    for (const std::string& folder : folders)
        wanted.insert(QtPath(folder));
    const QStringList before = m_watcher->directories();
    QSet<QString> watched(before.begin(), before.end());
    QStringList gone;
    for (const QString& path : before) {
        if (!wanted.contains(path))
            gone.push_back(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString& path : wanted) {
        if (!watched.contains(path))
            added.push_back(path);
    }
    std::vector<std::string> failed;
    if (!added.isEmpty()) {
        for (const QString& path : m_watcher->addPaths(added))
            failed.push_back(PathOf(path));
    }
    return failed;
}

std::vector<std::string> FolderWatcher::Watched() const {
    std::vector<std::string> paths;
    for (const QString& path : m_watcher->directories())
        paths.push_back(PathOf(path));
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool FolderWatcher::Pending() const {
    return m_quiet->isActive() || m_latest->isActive();
}

void FolderWatcher::Flush() {
    if (Pending())
        Report();
}

void FolderWatcher::Note() {
    m_quiet->start(QuietMs);
    if (!m_latest->isActive())
        m_latest->start(MaxDelayMs);
}

void FolderWatcher::Report() {
    m_quiet->stop();
    m_latest->stop();
    if (Runtime* runtime = Runtime::Current(); runtime != nullptr && runtime->ModalOpen()) {
        // What changed is looked at once the box or dialog has gone.
        Note();
        return;
    }
    if (Changed)
        Dispatch(Name + " Changed", Changed);
}

} // namespace fw
