// What the palette asks of the X11 desktop through the window manager (EWMH): which application is
// in front, and making a window the active one. Its own connection to the X server, made on first use
// and made again after it breaks, so that the question asked every second costs two round trips.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace korvane::bridge {

class X11Desktop {
public:
    X11Desktop() = default;
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // The class part of WM_CLASS of the active window; empty when there is no window manager. Nothing
    // when the answer is unknown: the X server cannot be reached, or the window manager names no
    // active window (None, as it does for a moment between two windows).
    std::optional<std::string> FrontClass();

    // The first of the window manager's client windows whose WM_CLASS class is `className`.
    std::optional<std::uint32_t> FindClient(const std::string& className);

    // The titles of the client windows whose WM_CLASS class is `className`, the topmost first (as the
    // window manager stacks them; in the order of its client list when it tells no stacking).
    std::vector<std::string> TitlesOfClass(const std::string& className);

    // Asks the window manager to make `window` (a client window) the active one and waits, at most
    // `waitMs`, until it is. False when the request could not be sent or the window did not become
    // active in time.
    bool Activate(std::uint32_t window, int waitMs);

    // The X server connection is usable (made now when needed).
    bool Connected();

    // The X server's clock now, for a startup notification id; nothing without an X server.
    std::optional<std::uint32_t> Now();

    // Where the top-left corner of `window` is on the screen, as the X server has it now; nothing
    // when the server cannot be reached or the window is gone.
    std::optional<std::pair<int, int>> OriginOf(std::uint32_t window);

private:
    bool Connect();
    void Drop();
    std::optional<std::uint32_t> ActiveWindow();
    std::string ClassOf(std::uint32_t window);
    std::uint32_t ServerTime();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_activeWindowAtom = 0;
    std::uint32_t m_clientListAtom = 0;
    std::uint32_t m_stackingAtom = 0;
    std::uint32_t m_nameAtom = 0;
    std::uint32_t m_utf8Atom = 0;
    std::uint32_t m_timeWindow = 0; // an unmapped window of ours, for reading the server's clock
    bool m_reportedFailure = false;
};

} // namespace korvane::bridge
