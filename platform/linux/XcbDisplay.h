// A connection of our own to the X server in DISPLAY, with the root window of its screen.
#pragma once

#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

namespace fw::linuxplatform {

struct XcbDisplay {
    xcb_connection_t* connection;
    std::uint32_t root;
};

// Connects to the display; nullopt, with nothing left open, when it cannot be reached.
inline std::optional<XcbDisplay> ConnectToDisplay() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    return XcbDisplay{connection, screens.data->root};
}

} // namespace fw::linuxplatform
