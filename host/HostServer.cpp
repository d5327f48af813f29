// HostServer on QLocalServer. The socket's folder is private to the user (HostLink checks it), so
// whoever reaches the socket is the user.
#include "host/HostServer.h"

#include "platform/linux/HostLink.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane::host {
namespace {

// A client that has not sent a whole request by then is dropped.
constexpr int kRequestTimeoutMs = 10000;
// How often the server is checked for having stopped listening.
constexpr int kServerCheckMs = 500;
// What is read from one connection and not yet used: one whole request at most. A client that goes on
// sending is not read further.
constexpr qint64 kReadBufferBytes = 4 + hostlink::kMaxPayload;
// Connections whose request is not whole yet, at most: each may hold up to a request's bytes, so a
// flood of connections that never finish is bounded too. A new one beyond it drops the oldest.
constexpr std::size_t kMostWaitingConnections = 64;

// Whether a host answers on `path` now.
bool SomeoneListens(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

HostServer::HostServer(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    if (!m_options.journalPath.empty()) {
        m_journal = ::open(m_options.journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_journal < 0)
            qWarning("korvane-host: cannot open the journal %s: %s", m_options.journalPath.c_str(),
                     std::strerror(errno));
    }
}

HostServer::~HostServer() {
    if (m_server)
        m_server->close(); // removes the socket file
    if (m_journal >= 0)
        ::close(m_journal);
}

bool HostServer::listen(const std::string& socketPath, std::string* why) {
    struct stat info {};
    if (::lstat(socketPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            *why = socketPath + " exists and is not a socket";
            return false;
        }
        if (SomeoneListens(socketPath)) {
            *why = "another host is listening on " + socketPath;
            return false;
        }
        // Left behind by a host that died.
        if (::unlink(socketPath.c_str()) != 0) {
            *why = "cannot remove the stale socket " + socketPath + ": " + std::strerror(errno);
            return false;
        }
    }
    m_socketPath = socketPath;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            onConnection(socket);
    });
    if (!startListening(why))
        return false;
    auto* check = new QTimer(this);
    connect(check, &QTimer::timeout, this, [this] { checkServer(); });
    check->start(kServerCheckMs);
    return true;
}

bool HostServer::startListening(std::string* why) {
    if (!m_server->listen(
            QString::fromLocal8Bit(m_socketPath.data(), static_cast<qsizetype>(m_socketPath.size())))) {
        *why = m_server->errorString().toStdString();
        return false;
    }
    return true;
}

void HostServer::checkServer() {
    if (m_server->isListening())
        return;
    if (!m_stopped) {
        qWarning("korvane-host: the server stopped listening: %s", qPrintable(m_server->errorString()));
        m_stopped = true;
    }
    std::string why;
    if (startListening(&why)) {
        qWarning("korvane-host: listening again on %s", m_socketPath.c_str());
        m_stopped = m_reportedRelistenFailure = false;
        return;
    }
    if (!m_reportedRelistenFailure)
        qWarning("korvane-host: cannot listen yet (%s); trying again", why.c_str());
    m_reportedRelistenFailure = true;
}

void HostServer::onConnection(QLocalSocket* socket) {
    if (m_waiting.size() >= kMostWaitingConnections) {
        QLocalSocket* oldest = m_waiting.front();
        m_waiting.pop_front();
        if (RequestRefused)
            RequestRefused("too many connections without a whole request");
        oldest->abort(); // its bytes go now, not once a reply has been written
        oldest->deleteLater();
    }
    m_waiting.push_back(socket);
    socket->setReadBufferSize(kReadBufferBytes);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { stopWaiting(socket); });
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [this, socket] {
        stopWaiting(socket);
        refuse(socket, "no whole request in time");
    });
    timer->start(kRequestTimeoutMs);
    auto buffer = std::make_shared<std::string>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, timer, buffer] {
        if (!timer->isActive())
            return; // already answered or refused; what else comes is left unread
        // Only what the frame still lacks is taken: the rest waits in the socket, unread.
        char bytes[4096];
        for (qint64 got; (got = socket->read(bytes, sizeof bytes)) > 0;) {
            buffer->append(bytes, static_cast<std::size_t>(got));
            if (buffer->size() > static_cast<std::size_t>(kReadBufferBytes))
                break;
        }
        hostlink::Taken taken = hostlink::TakeFrame(*buffer);
        if (taken.status == hostlink::Taken::Incomplete)
            return;
        timer->stop();
        stopWaiting(socket);
        const std::size_t received = buffer->size();
        std::string().swap(*buffer); // a running script's connection keeps nothing of its request
        if (taken.status == hostlink::Taken::TooLong) {
            refuse(socket, "the request is too long");
            return;
        }
        if (taken.consumed != received) {
            refuse(socket, "one request per connection");
            return;
        }
        handle(socket, taken.payload);
    });
}

void HostServer::stopWaiting(QLocalSocket* socket) {
    auto found = std::find(m_waiting.begin(), m_waiting.end(), socket);
    if (found != m_waiting.end())
        m_waiting.erase(found);
}

void HostServer::handle(QLocalSocket* socket, const std::string& payload) {
    if (payload.empty()) {
        refuse(socket, "an empty request");
        return;
    }
    const char kind = payload.front();
    const std::string argument = payload.substr(1);
    if (kind == static_cast<char>(hostlink::Request::Version)) {
        if (!argument.empty()) {
            refuse(socket, "the version request takes no argument");
            return;
        }
        answer(socket, hostlink::kReplyOk, m_options.version);
        return;
    }
    if (kind != static_cast<char>(hostlink::Request::AppleScript) &&
        kind != static_cast<char>(hostlink::Request::JavaScript)) {
        refuse(socket, "an unknown request");
        return;
    }
    if (argument.empty() || argument.front() != '/' || argument.find('\0') != std::string::npos) {
        refuse(socket, "a script path must be absolute and hold no NUL byte");
        return;
    }
    const std::string name = kind == static_cast<char>(hostlink::Request::AppleScript) ? "goas" : "gojs";
    if (!record(name, argument)) {
        refuse(socket, "the journal cannot be written");
        return;
    }
    if (ScriptHanded)
        ScriptHanded(name, argument);
    // The script "runs" for the time asked for, without holding up other requests.
    QTimer::singleShot(m_options.runMs, socket, [this, socket] { answer(socket, hostlink::kReplyOk, ""); });
}

void HostServer::answer(QLocalSocket* socket, char status, const std::string& text) {
    std::string payload(1, status);
    payload += text;
    const std::string frame = hostlink::Frame(payload);
    socket->write(frame.data(), static_cast<qint64>(frame.size()));
    socket->disconnectFromServer(); // writes what is pending first
}

void HostServer::refuse(QLocalSocket* socket, const std::string& why) {
    if (RequestRefused)
        RequestRefused(why);
    answer(socket, hostlink::kReplyRefused, why);
}

bool HostServer::record(const std::string& kind, const std::string& path) {
    if (m_journal < 0)
        return m_options.journalPath.empty();
    // One write per record, to a file opened for appending: records never interleave.
    const std::string line = hostlink::JournalRecord(kind, path);
    ssize_t written = ::write(m_journal, line.data(), line.size());
    return written == static_cast<ssize_t>(line.size());
}

} // namespace korvane::host
