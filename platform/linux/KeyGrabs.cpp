// Passive key grabs on the root window with xcb, the toolkit's keys turned into the server's through
// keysyms (xcb-keysyms).
#include "platform/linux/KeyGrabs.h"

#include "platform/linux/XcbDisplay.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QSocketNotifier>
#include <QTimer>
#include <X11/keysym.h>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace fw::linuxplatform {
namespace {

// Deleter for the memory that xcb hands back (replies, errors, events and keycode lists), which
// the caller must release with free rather than delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
// Owned<T> frees its pointer with std::free when it goes out of scope, so an early return in a
// reader of replies or events loses nothing.
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;

// X protocol error code BadAccess, which a key grab gets when another client already holds the
// same key and modifiers; Grab and Retry treat only this code as "wait and ask again".
constexpr int kBadAccess = 10;

// Keys that are not characters, by the toolkit's name and the server's.
struct NamedKey {
    Qt::Key key;
    xcb_keysym_t keysym;
};
// Searched in order by KeysymOf after the keypad and function-key checks; Qt::Key_Enter maps to
// the keypad's Enter even without the keypad modifier.
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_SysReq, XK_Sys_Req},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down},
    {Qt::Key_ScrollLock, XK_Scroll_Lock},
    {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Help, XK_Help},
    // The keys of a Japanese keyboard.
    {Qt::Key_Kanji, XK_Kanji},
    {Qt::Key_Muhenkan, XK_Muhenkan},
    {Qt::Key_Henkan, XK_Henkan},
    {Qt::Key_Romaji, XK_Romaji},
    {Qt::Key_Hiragana, XK_Hiragana},
    {Qt::Key_Katakana, XK_Katakana},
    {Qt::Key_Hiragana_Katakana, XK_Hiragana_Katakana},
    {Qt::Key_Zenkaku, XK_Zenkaku},
    {Qt::Key_Hankaku, XK_Hankaku},
    {Qt::Key_Zenkaku_Hankaku, XK_Zenkaku_Hankaku},
    {Qt::Key_Touroku, XK_Touroku},
    {Qt::Key_Massyo, XK_Massyo},
    {Qt::Key_Kana_Lock, XK_Kana_Lock},
    {Qt::Key_Kana_Shift, XK_Kana_Shift},
    {Qt::Key_Eisu_Shift, XK_Eisu_Shift},
    {Qt::Key_Eisu_toggle, XK_Eisu_toggle},
};

// The keypad's keys, which the toolkit names as the main keys with the keypad modifier.
struct KeypadKey {
    Qt::Key key;
    xcb_keysym_t keysym;
};
// Consulted only when the combination carries Qt::KeypadModifier; otherwise the same toolkit keys
// fall through to their main-keyboard keysyms.
constexpr KeypadKey kKeypadKeys[] = {
    {Qt::Key_Asterisk, XK_KP_Multiply}, {Qt::Key_Plus, XK_KP_Add},     {Qt::Key_Minus, XK_KP_Subtract},
    {Qt::Key_Period, XK_KP_Decimal},    {Qt::Key_Slash, XK_KP_Divide}, {Qt::Key_Comma, XK_KP_Separator},
    {Qt::Key_Equal, XK_KP_Equal},       {Qt::Key_Enter, XK_KP_Enter},
};

// The keysym of the key the toolkit names, as the keyboard's first column holds it (a letter in
// lower case); nothing for a key it does not know.
std::optional<xcb_keysym_t> KeysymOf(Qt::Key key, bool keypad) {
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return XK_KP_0 + (key - Qt::Key_0);
        for (const KeypadKey& entry : kKeypadKeys) {
            if (entry.key == key)
                return entry.keysym;
        }
    }
    // F1 to F35 are consecutive in both namings: Qt::Key_F5 gives XK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    for (const NamedKey& entry : kNamedKeys) {
        if (entry.key == key)
            return entry.keysym;
    }
    // Latin-1: the toolkit's key codes are the keysyms, letters in upper case.
    if (key >= 0x20 && key <= 0xFF) {
        // Toolkit codes for letters are upper case, but the keysym looked up must be the unshifted
        // first-column one; 0xC0 to 0xDE, except 0xD7, are treated as upper-case letters.
        bool upper = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= 0xC0 && key <= 0xDE && key != 0xD7);
        // Upper case moves down by 0x20 to its lower-case keysym: Qt::Key_A (0x41) becomes 0x61;
        // other Latin-1 codes such as '1' (0x31) pass unchanged.
        return static_cast<xcb_keysym_t>(upper ? key + 0x20 : key);
    }
    return std::nullopt;
}

} // namespace

KeyGrabs::KeyGrabs() = default;

KeyGrabs::~KeyGrabs() {
    Drop(false);
}

bool KeyGrabs::Connect() {
    // A connection that is still sound is kept, together with the grabs on it.
    if (m_connection != nullptr && xcb_connection_has_error(m_connection) == 0)
        return true;
    // Clears a broken connection and the grabs and waits recorded on it before a new one is
    // opened.
    Drop(false);
    std::optional<XcbDisplay> display = ConnectToDisplay();
    if (!display)
        return false;
    m_connection = display->connection;
    m_root = display->root;
    // The keyboard map has to be loaded before ReadModifierMasks, which reads keysyms through it.
    m_symbols = xcb_key_symbols_alloc(m_connection);
    ReadModifierMasks();
    // Without an application object there is no event loop, so no notifier is made and presses are
    // never read.
    if (QCoreApplication::instance() != nullptr) {
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        // The notifier serves as the context object, so the connection to the lambda ends when the
        // notifier is destroyed.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { ReadEvents(); });
    }
    return true;
}

void KeyGrabs::Drop(bool fromNotifier) {
    if (fromNotifier && m_notifier) {
        m_notifier->setEnabled(false);
        // Deleting the notifier inside its own activated signal is unsafe; it is disabled,
        // released from the pointer and left to the event loop to delete.
        m_notifier.release()->deleteLater(); // it is reporting now; it goes when it has returned
    }
    m_notifier.reset();
    if (m_symbols != nullptr)
        xcb_key_symbols_free(m_symbols);
    m_symbols = nullptr;
    if (m_connection != nullptr)
        xcb_disconnect(m_connection); // the server gives back whatever the connection held
    m_connection = nullptr;
    // m_held is cleared without ungrabbing because disconnecting already ended those grabs;
    // m_pressed stays as it was.
    m_held.clear();
    m_waiting.clear();
    if (m_retry)
        m_retry->stop();
}

void KeyGrabs::ReadModifierMasks() {
    // Which of Mod1 to Mod5 the desktop gave Alt, Super (the toolkit's Meta) and Num Lock; the usual
    // places when it does not say.
    m_altMask = XCB_MOD_MASK_1;
    // These defaults remain in place for any of the three that the mapping does not name,
    // including when the reply fails.
    m_metaMask = XCB_MOD_MASK_4;
    m_numLockMask = XCB_MOD_MASK_2;
    Owned<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!reply)
        return;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    // The reply holds eight rows of perModifier keycodes, one row per modifier (Shift, Lock,
    // Control, Mod1 to Mod5), with 0 marking an unused slot.
    int perModifier = reply->keycodes_per_modifier;
    bool alt = false, meta = false, numLock = false;
    // Row 3 is Mod1, mask 1 << 3 = 0x8; so Alt_L found in row 3 gives m_altMask 0x8, the same as
    // XCB_MOD_MASK_1.
    for (int modifier = 3; modifier < 8; ++modifier) { // Shift, Lock and Control have fixed places
        auto mask = static_cast<std::uint16_t>(1u << modifier);
        for (int k = 0; k < perModifier; ++k) {
            xcb_keycode_t keycode = keycodes[modifier * perModifier + k];
            if (keycode == 0)
                continue;
            // Both the unshifted and the shifted keysym of the key are checked; the first row that
            // names each modifier's key wins, through the alt, meta and numLock flags.
            for (int column = 0; column < 2; ++column) {
                xcb_keysym_t keysym = xcb_key_symbols_get_keysym(m_symbols, keycode, column);
                if (!alt && (keysym == XK_Alt_L || keysym == XK_Alt_R))
                    m_altMask = mask, alt = true;
                if (!meta && (keysym == XK_Super_L || keysym == XK_Super_R))
                    m_metaMask = mask, meta = true;
                if (!numLock && keysym == XK_Num_Lock)
                    m_numLockMask = mask, numLock = true;
            }
        }
    }
}

std::vector<KeyGrabs::Held> KeyGrabs::Resolve(const std::string& keys, std::string* why) {
    QKeySequence sequence =
        QKeySequence::fromString(QString::fromStdString(keys), QKeySequence::PortableText);
    // An empty or unparseable string gives 0 keys and "Ctrl+A, Ctrl+B" gives 2; only a single
    // combination can be grabbed.
    if (sequence.count() != 1) {
        *why = "not one key combination";
        return {};
    }
    QKeyCombination combination = sequence[0];
    Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    std::optional<xcb_keysym_t> keysym = KeysymOf(combination.key(), modifiers.testFlag(Qt::KeypadModifier));
    if (!keysym) {
        *why = "a key this desktop has no name for";
        return {};
    }
    // The keypad modifier has no bit of its own here: it only selected the keypad keysym above.
    std::uint16_t mask = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= m_altMask;
    if (modifiers.testFlag(Qt::MetaModifier))
        mask |= m_metaMask;

    std::vector<Held> found;
    // The list ends with XCB_NO_SYMBOL (0) and is null when no keycode gives the keysym, which
    // leaves found empty.
    Owned<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(m_symbols, *keysym));
    for (const xcb_keycode_t* k = keycodes.get(); k != nullptr && *k != XCB_NO_SYMBOL; ++k) {
        // A character that the keyboard gives only with Shift ("!" on the key of "1") is typed with it.
        std::uint16_t needed = mask;
        if (xcb_key_symbols_get_keysym(m_symbols, *k, 0) != *keysym &&
            xcb_key_symbols_get_keysym(m_symbols, *k, 1) == *keysym)
            needed |= XCB_MOD_MASK_SHIFT;
        // Keeps one entry per keycode and modifier pair, so the same pair is never grabbed twice.
        bool seen = false;
        for (const Held& held : found)
            seen = seen || (held.keycode == *k && held.modifiers == needed);
        if (!seen)
            found.push_back(Held{*k, needed, keys});
    }
    if (found.empty())
        *why = "no key of this keyboard gives it";
    return found;
}

int KeyGrabs::GrabOne(const Held& held) {
    // Caps Lock and Num Lock are modifiers to the server: the combination is taken in each of their
    // four states, so that it works whichever is on.
    const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, m_numLockMask,
                                   static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | m_numLockMask)};
    // All four requests are sent before any answer is awaited, so the server handles them in one
    // round trip; checked requests make each error come back through xcb_request_check instead of
    // the event queue.
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_root, held.modifiers | locks[i], held.keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    int error = 0;
    for (xcb_void_cookie_t cookie : cookies) {
        Owned<xcb_generic_error_t> reply(xcb_request_check(m_connection, cookie));
        // Only the first error is kept; the other three error replies are still freed.
        if (reply && error == 0)
            error = reply->error_code;
    }
    if (error != 0)
        UngrabOne(held); // the states taken before one failed are given back
    return error;
}

void KeyGrabs::UngrabOne(const Held& held) {
    // Must match the lock states GrabOne used; m_numLockMask is read only in Connect and Drop
    // clears m_held, so the grab and the ungrab see the same mask.
    const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, m_numLockMask,
                                   static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | m_numLockMask)};
    for (std::uint16_t lock : locks)
        xcb_ungrab_key(m_connection, held.keycode, m_root, held.modifiers | lock);
}

std::vector<KeyGrabFailure> KeyGrabs::Grab(const std::vector<std::string>& keys,
                                           std::function<void(const std::string&)> pressed) {
    // Each call replaces the whole set: the earlier grabs, waits and callback are let go first.
    Release();
    std::vector<KeyGrabFailure> failures;
    // With no keys nothing is connected and m_pressed keeps its earlier value.
    if (keys.empty())
        return failures;
    if (!Connect()) {
        // The message goes to stderr once until a connection succeeds again, but every call still
        // reports a failure for each key.
        if (!m_reportedFailure)
            std::cerr << "korvane: shortcuts: cannot reach the X server" << std::endl;
        m_reportedFailure = true;
        for (const std::string& k : keys)
            failures.push_back({k, "the X server cannot be reached"});
        return failures;
    }
    m_reportedFailure = false;
    m_pressed = std::move(pressed);
    for (const std::string& k : keys) {
        std::string why;
        std::vector<Held> wanted = Resolve(k, &why);
        if (wanted.empty()) {
            failures.push_back({k, why});
            continue;
        }
        int error = GrabAll(wanted);
        // The combination is reported as failed but remembered in m_waiting, and the retry timer
        // takes it once the other holder lets go.
        if (error == kBadAccess) {
            failures.push_back({k, "another program has taken it", true});
            m_waiting.push_back(k);
        } else if (error != 0) {
            failures.push_back({k, "the X server refused it (error " + std::to_string(error) + ")"});
        }
    }
    // Ungrab requests and the request to unlock the queue are unchecked and may sit in the buffer
    // until flushed.
    xcb_flush(m_connection);
    if (!m_waiting.empty() && QCoreApplication::instance() != nullptr) {
        // The timer is made once and reused; it is its own context object, so its lambda cannot
        // outlive it.
        if (!m_retry) {
            m_retry = std::make_unique<QTimer>();
            m_retry->setInterval(kRetryMs);
            QObject::connect(m_retry.get(), &QTimer::timeout, m_retry.get(), [this] { Retry(); });
        }
        m_retry->start();
    }
    // Waiting for the answers may have read events too, which the descriptor will not announce again.
    if (m_notifier)
        QMetaObject::invokeMethod(
            m_notifier.get(), [this] { ReadEvents(); }, Qt::QueuedConnection);
    return failures;
}

int KeyGrabs::GrabAll(const std::vector<Held>& wanted) {
    // All or nothing: a combination whose keysym sits on two keycodes is held only if both grabs
    // succeed.
    std::vector<Held> taken;
    for (const Held& held : wanted) {
        if (int error = GrabOne(held); error != 0) {
            for (const Held& each : taken)
                UngrabOne(each);
            return error;
        }
        taken.push_back(held);
    }
    // Only fully taken combinations enter m_held, which ReadEvents matches presses against.
    m_held.insert(m_held.end(), taken.begin(), taken.end());
    return 0;
}

void KeyGrabs::Retry() {
    if (m_waiting.empty() || m_connection == nullptr || xcb_connection_has_error(m_connection) != 0) {
        m_retry->stop();
        return;
    }
    // A combination leaves the waiting list when it no longer resolves (the keyboard may have
    // changed), when it is taken, or when it fails for any reason other than BadAccess; only
    // BadAccess keeps it waiting.
    std::erase_if(m_waiting, [this](const std::string& keys) {
        std::string why;
        std::vector<Held> wanted = Resolve(keys, &why);
        return wanted.empty() || GrabAll(wanted) != kBadAccess;
    });
    xcb_flush(m_connection);
    if (m_waiting.empty())
        m_retry->stop();
    if (m_notifier)
        QMetaObject::invokeMethod(
            m_notifier.get(), [this] { ReadEvents(); }, Qt::QueuedConnection);
}

void KeyGrabs::Release() {
    // Waiting combinations are dropped even when there is no connection, so the timer cannot take
    // them back later.
    m_waiting.clear();
    if (m_retry)
        m_retry->stop();
    if (m_connection == nullptr)
        return;
    for (const Held& held : m_held)
        UngrabOne(held);
    m_held.clear();
    // With nothing held, the release times serve no purpose.
    m_releasedAt.clear();
    xcb_flush(m_connection);
}

void KeyGrabs::ReadEvents() {
    if (m_connection == nullptr)
        return;
    // The presses are collected first and reported after: what a press runs may grab or release
    // keys, or wait in a modal loop that reads this connection again.
    std::vector<std::string> pressed;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
        Owned<xcb_generic_event_t> event(raw);
        // The high bit marks events sent by another client through SendEvent; masking it treats
        // those like the server's own.
        switch (event->response_type & 0x7F) {
        case XCB_KEY_RELEASE: {
            auto* key = reinterpret_cast<xcb_key_release_event_t*>(raw);
            // Keyed by keycode; the time is compared with the next press of the same key.
            m_releasedAt[key->detail] = key->time;
            break;
        }
        case XCB_KEY_PRESS: {
            auto* key = reinterpret_cast<xcb_key_press_event_t*>(raw);
            // A key held down repeats as a release and a press at the same moment: one run per press.
            auto released = m_releasedAt.find(key->detail);
            // Under auto-repeat the server sends a release and a press with the same timestamp; a
            // press matching the key's last release is skipped.
            if (released != m_releasedAt.end() && released->second == key->time)
                break;
            // Lock and Num Lock are left out, so a grab taken in any lock state matches: Ctrl+A
            // with Caps Lock on has state Control|Lock, which masks to Control, equal to
            // held.modifiers.
            std::uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_altMask | m_metaMask;
            for (const Held& held : m_held) {
                // The first match wins; Resolve kept keycode and modifier pairs unique within each
                // combination.
                if (held.keycode == key->detail && (key->state & relevant) == held.modifiers) {
                    pressed.push_back(held.keys);
                    break;
                }
            }
            break;
        }
        case XCB_MAPPING_NOTIFY:
            // Later Resolve calls see the new keymap; the modifier masks are not read again until
            // a new connection.
            xcb_refresh_keyboard_mapping(m_symbols, reinterpret_cast<xcb_mapping_notify_event_t*>(raw));
            break;
        default:
            break;
        }
    }
    if (xcb_connection_has_error(m_connection) != 0) {
        std::cerr << "korvane: shortcuts: the connection to the X server broke" << std::endl;
        // This runs inside the notifier's signal, so Drop must defer deleting the notifier;
        // presses already collected are not reported.
        Drop(true);
        return;
    }
    // A copy, because a callback that calls Grab replaces m_pressed while the function is running.
    std::function<void(const std::string&)> report = m_pressed;
    for (const std::string& keys : pressed) {
        if (report)
            report(keys);
    }
}

} // namespace fw::linuxplatform
