// One palette per user: the first one holds a lock on the user's private folder and listens on a
// socket in it; a later launch finds the lock taken, knocks on the socket and leaves.
#pragma once

#include "framework/Platform.h"

#include <functional>
#include <string>

class QSocketNotifier;

namespace fw::linuxplatform {

class SingleInstance {
public:
    // How long a later launch keeps knocking on a palette that does not take the knock (it is still
    // starting, or stopped, or hangs) before it gives up.
    static constexpr int kKnockForMs = 2000;

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Ours when this process is now the user's palette; `knocked` then runs on the event loop each
    // time another launch asks it to come forward. Forwarded when another palette runs and has been
    // asked to come forward (its knock waits on its socket until it reads it). NoAnswer, said on
    // standard error, when another palette holds the lock but its socket took no knock within
    // kKnockForMs. When no private folder can be used, one line goes to standard error and the answer
    // is Ours (a second palette is better than none).
    Platform::InstanceClaim Claim(std::function<void()> knocked);

private:
    int m_lock = -1;
    int m_listener = -1;
    std::string m_socketPath;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace fw::linuxplatform
