// The host stand-in's end of the local socket: takes one framed request per connection, answers the
// version, and records each script it is handed (in the journal file, then through ScriptHanded)
// before it answers.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace korvane::host {

class HostServer : public QObject {
public:
    struct Options {
        std::string version = "14.0.0";
        std::string journalPath;
        int runMs = 0; // how long each script "runs" before the answer
    };

    explicit HostServer(Options options, QObject* parent = nullptr);
    ~HostServer() override;

    // Listens on `socketPath`, replacing a socket file that a dead host left behind. False, with the
    // reason in `why`, when another host is listening there or the socket cannot be made. Should the
    // server fail later (the toolkit closes it, and removes the socket file, when a connection cannot
    // be accepted, e.g. for want of file descriptors), it listens again as soon as it can.
    bool listen(const std::string& socketPath, std::string* why);

    // "goas" or "gojs" and the path's bytes, for each script handed over.
    std::function<void(const std::string& kind, const std::string& path)> ScriptHanded;
    // Why a request was refused.
    std::function<void(const std::string& why)> RequestRefused;

private:
    void onConnection(QLocalSocket* socket);
    // The connection has its whole request, or is gone: it no longer counts among the waiting.
    void stopWaiting(QLocalSocket* socket);
    void handle(QLocalSocket* socket, const std::string& payload);
    void answer(QLocalSocket* socket, char status, const std::string& text);
    void refuse(QLocalSocket* socket, const std::string& why);
    bool record(const std::string& kind, const std::string& path);
    bool startListening(std::string* why);
    void checkServer();

    Options m_options;
    std::string m_socketPath;
    QLocalServer* m_server = nullptr;
    bool m_stopped = false;                 // it stopped listening and has not yet listened again
    bool m_reportedRelistenFailure = false; // listening again failed, and that has been said
    int m_journal = -1;
    std::deque<QLocalSocket*> m_waiting; // connections without a whole request yet, oldest first
};

} // namespace korvane::host
