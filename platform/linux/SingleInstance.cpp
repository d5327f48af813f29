// The lock is an flock on "palette.lock", which the kernel lets go when the process ends however it
// ends; so a socket file left by a crashed palette is known to be stale and is replaced.
#include "platform/linux/SingleInstance.h"

#include "platform/linux/HostLink.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fw::linuxplatform {
namespace {

bool Address(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Asks the running palette to come forward; false when nobody listens.
bool Knock(const std::string& path) {
    sockaddr_un address;
    if (!Address(path, address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

} // namespace

SingleInstance::~SingleInstance() {
    delete m_notifier;
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(m_socketPath.c_str());
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

bool SingleInstance::Claim(std::function<void()> knocked) {
    std::string why;
    std::optional<std::string> folder = korvane::hostlink::PrivateFolder(true, &why);
    if (!folder) {
        std::cerr << "korvane: cannot tell whether another palette runs: " << why << std::endl;
        return true;
    }
    m_socketPath = *folder + "/palette.sock";
    std::string lockPath = *folder + "/palette.lock";
    m_lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0) {
        std::cerr << "korvane: cannot tell whether another palette runs: " << lockPath << ": "
                  << std::strerror(errno) << std::endl;
        return true;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        // The other palette may still be starting: give it a moment to listen.
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (Knock(m_socketPath))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::cerr << "korvane: another palette runs but does not answer" << std::endl;
        return false;
    }

    ::unlink(m_socketPath.c_str()); // left by a palette that is gone: the lock was free
    sockaddr_un address;
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0 || !Address(m_socketPath, address) ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0) {
        std::cerr << "korvane: later launches cannot reach this palette: " << m_socketPath << ": "
                  << std::strerror(errno) << std::endl;
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return true;
    }
    m_notifier = new QSocketNotifier(m_listener, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this, knocked] {
        bool any = false;
        for (int fd; (fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(fd);
            any = true;
        }
        if (any && knocked)
            knocked();
    });
    return true;
}

} // namespace fw::linuxplatform
