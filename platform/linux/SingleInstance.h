// One palette per user: the first one holds a lock in the user's private folder and listens on a
// socket beside it; a later launch finds the lock taken, knocks on the socket and leaves.
#pragma once

#include <functional>
#include <string>

class QSocketNotifier;

namespace fw::linuxplatform {

class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process is now the user's palette; `knocked` then runs on the event loop each
    // time another launch asks it to come forward. False when another palette runs: it has been asked
    // to come forward. When the private folder cannot be used, one line goes to standard error and
    // the answer is true (a second palette is better than none).
    bool Claim(std::function<void()> knocked);

private:
    int m_lock = -1;
    int m_listener = -1;
    std::string m_socketPath;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace fw::linuxplatform
