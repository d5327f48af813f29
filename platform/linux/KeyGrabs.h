// Key combinations taken for the program wherever the keyboard focus is: X11 passive grabs on the
// root window, on a connection of their own so that the presses come to no one else's event queue.
#pragma once

#include "framework/Platform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;
class QSocketNotifier;
class QTimer;

namespace fw::linuxplatform {

class KeyGrabs {
public:
    KeyGrabs();
    ~KeyGrabs();
    KeyGrabs(const KeyGrabs&) = delete;
    KeyGrabs& operator=(const KeyGrabs&) = delete;

    // How often combinations that another program held are asked for again while they are wanted:
    // the server tells no one when a grab is let go.
    static constexpr int kRetryMs = 2000;

    // As Platform::GrabKeys: gives back what was held, then takes each combination; those another
    // program holds are taken later, once it has let them go.
    std::vector<KeyGrabFailure> Grab(const std::vector<std::string>& keys,
                                     std::function<void(const std::string&)> pressed);
    // As Platform::ReleaseKeys.
    void Release();

private:
    // One combination as the server knows it: a key and the modifier bits that must be down.
    struct Held {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        std::string keys;
    };
    bool Connect();
    // Closes the connection; `fromNotifier` when called while its notifier reports.
    void Drop(bool fromNotifier);
    void ReadModifierMasks();
    // The server's keys and modifiers for a combination; empty, with the reason, when none gives it.
    std::vector<Held> Resolve(const std::string& keys, std::string* why);
    // Grabs one key with its modifiers, in every state of Caps Lock and Num Lock; the X error code, or 0.
    int GrabOne(const Held& held);
    void UngrabOne(const Held& held);
    void ReadEvents();
    // Takes what waits for another program to let it go, where it now can.
    void Retry();
    // Grabs each of the combination's keys; the X error code of the first that failed (the others
    // given back), or 0.
    int GrabAll(const std::vector<Held>& wanted);

    xcb_connection_t* m_connection = nullptr;
    _XCBKeySymbols* m_symbols = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::uint32_t m_root = 0;
    std::uint16_t m_altMask = 0, m_metaMask = 0, m_numLockMask = 0;
    std::vector<Held> m_held;
    std::function<void(const std::string&)> m_pressed;
    std::map<std::uint8_t, std::uint32_t> m_releasedAt; // per key: the time of its last release
    bool m_reportedFailure = false;
    std::vector<std::string> m_waiting; // combinations another program held when they were asked for
    std::unique_ptr<QTimer> m_retry;
};

} // namespace fw::linuxplatform
