// The lock is an flock on the private folder itself, which the kernel lets go when the process ends
// however it ends; so a socket file left by a crashed palette is known to be stale and is replaced.
// Nothing in the folder can take the lock's place: no file there, a folder or a link, turns it off.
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

enum class Knocked { Yes, NotListening, Full, Failed };

// Asks the running palette to come forward, without waiting: a palette that is stopped leaves its
// socket's queue full, and a blocking connect would wait for as long as it stays stopped.
Knocked Knock(const std::string& path) {
    sockaddr_un address;
    if (!Address(path, address))
        return Knocked::Failed;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Knocked::Failed;
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int error = errno;
    ::close(fd);
    if (result == 0)
        return Knocked::Yes;
    if (error == EAGAIN || error == EWOULDBLOCK)
        return Knocked::Full;
    if (error == ENOENT || error == ECONNREFUSED)
        return Knocked::NotListening;
    return Knocked::Failed;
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

Platform::InstanceClaim SingleInstance::Claim(std::function<void()> knocked) {
    using Claim = Platform::InstanceClaim;
    std::string why;
    std::string notice;
    std::optional<std::string> folder = korvane::hostlink::PrivateFolder(true, &why, &notice);
    if (!folder) {
        std::cerr << "korvane: cannot tell whether another palette runs: " << why << std::endl;
        return Claim::Ours;
    }
    if (!notice.empty())
        std::cerr << "korvane: " << notice << std::endl;
    m_socketPath = *folder + "/palette.sock";
    m_lock = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lock < 0) {
        std::cerr << "korvane: cannot tell whether another palette runs: " << *folder << ": "
                  << std::strerror(errno) << std::endl;
        return Claim::Ours;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        // The other palette may still be starting, or be too busy or stopped to take knocks.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKnockForMs);
        Knocked last = Knocked::Failed;
        while (std::chrono::steady_clock::now() < deadline) {
            last = Knock(m_socketPath);
            if (last == Knocked::Yes)
                return Claim::Forwarded;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::cerr << "korvane: another palette runs but "
                  << (last == Knocked::Full ? "takes no requests (is it stopped?)" : "does not answer")
                  << "; giving up after " << kKnockForMs / 1000 << " s" << std::endl;
        return Claim::NoAnswer;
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
        return Claim::Ours;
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
    return Claim::Ours;
}

} // namespace fw::linuxplatform
