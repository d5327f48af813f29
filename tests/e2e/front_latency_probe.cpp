// Times how long the palette takes to appear once the host has become the active window: makes
// another window active, waits for the palette to go, makes the host active and measures from the
// window manager's change of _NET_ACTIVE_WINDOW (as every client hears it) to the palette's window
// being mapped. Prints one time a line in milliseconds, then "median" and "worst".
//
//   front_latency_probe PALETTE HOST OTHER [SWITCHES]      (window ids, decimal or 0x hex)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

// Lets xcb replies, which the library allocates with malloc, be owned by a unique_ptr and released
// with free.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* g_connection = nullptr;
xcb_window_t g_root = 0;
xcb_atom_t g_active = 0;

// Reads the root's _NET_ACTIVE_WINDOW as one 32-bit window. It gives 0 when the reply fails or
// holds fewer than 4 bytes, for example when the property is not set.
xcb_window_t ActiveWindow() {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        g_connection, xcb_get_property(g_connection, 0, g_root, g_active, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A window counts as mapped only when it is viewable, so a window mapped under an unmapped parent
// reads as not mapped. A failed reply, as for a destroyed window, also gives false.
bool Mapped(xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        g_connection, xcb_get_window_attributes(g_connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Sends the EWMH activation request to the root with both substructure masks, which is where the
// window manager listens. The flush puts it on the wire at once rather than leaving it in the
// buffer.
void RequestActive(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = g_active;
    message.data.data32[0] = 2; // from a pager: the user's own choice
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(g_connection, 0, g_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(g_connection);
}

// Waits for events until `done` says so or `limit` passes; `done` sees each event (nullptr on a
// wake-up without one).
template <typename Done> bool WaitFor(Done done, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    for (;;) {
        // Each queued event is freed through `owned` after `done` has seen it, including when
        // `done` ends the wait early.
        while (xcb_generic_event_t* event = xcb_poll_for_event(g_connection)) {
            Reply<xcb_generic_event_t> owned(event);
            if (done(event))
                return true;
        }
        // The call without an event lets a condition that only polls server state, like the one
        // that switches away, pass even when no event comes.
        if (done(nullptr))
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // The poll waits at most 50 ms, so a condition on server state is checked again at least
        // that often. For example, with 120 ms left it waits 50, then 50, then 20 ms.
        pollfd entry{xcb_get_file_descriptor(g_connection), POLLIN, 0};
        ::poll(&entry, 1, static_cast<int>(std::min<long>(left, 50)));
    }
}

bool IsActiveChange(const xcb_generic_event_t* event) {
    // Masking with 0x7f clears the bit X sets on events delivered by SendEvent, so those count as
    // property notifications too.
    if (event == nullptr || (event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return notify->window == g_root && notify->atom == g_active;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: front_latency_probe PALETTE HOST OTHER [SWITCHES]\n");
        return 2;
    }
    // Base 0 lets strtoul read decimal or 0x hex. Text that is not a number gives 0.
    auto id = [](const char* text) { return static_cast<xcb_window_t>(std::strtoul(text, nullptr, 0)); };
    xcb_window_t palette = id(argv[1]), host = id(argv[2]), other = id(argv[3]);
    int switches = argc > 4 ? std::atoi(argv[4]) : 50;

    int screen = 0;
    g_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(g_connection) != 0) {
        std::fprintf(stderr, "front_latency_probe: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(g_connection));
    // Steps to the screen number that xcb_connect reported, so the root belongs to the display's
    // default screen.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&roots);
    g_root = roots.data->root;
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        g_connection, xcb_intern_atom(g_connection, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr));
    g_active = atom->atom;
    // Both selections must be made before the loop. Root property changes report each change of
    // _NET_ACTIVE_WINDOW, and structure notify on the palette delivers its MapNotify.
    std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(g_connection, g_root, XCB_CW_EVENT_MASK, &rootMask);
    std::uint32_t paletteMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(g_connection, palette, XCB_CW_EVENT_MASK, &paletteMask);
    xcb_flush(g_connection);

    std::vector<double> times;
    for (int i = 0; i < switches; ++i) {
        RequestActive(other);
        if (!WaitFor([&](const xcb_generic_event_t*) { return ActiveWindow() == other && !Mapped(palette); },
                     std::chrono::seconds(5))) {
            std::fprintf(stderr,
                         "front_latency_probe: the palette did not go with another window in front\n");
            return 1;
        }
        // Waits, then discards the events queued so far, so that late events from the switch away
        // cannot be taken as the switch back.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        while (xcb_generic_event_t* stale = xcb_poll_for_event(g_connection))
            std::free(stale);

        RequestActive(host);
        std::optional<Clock::time_point> hostActive;
        bool mappedBefore = false;
        bool shown = WaitFor(
            [&](const xcb_generic_event_t* event) {
                // Phase one waits for a root PropertyNotify and then reads the property again,
                // because the event carries no value. If the palette is already viewable at that
                // moment, the wait ends with a time of 0.
                if (!hostActive) {
                    if (IsActiveChange(event) && ActiveWindow() == host) {
                        hostActive = Clock::now();
                        mappedBefore = Mapped(palette);
                        return mappedBefore;
                    }
                    return false;
                }
                // Phase two ends on the palette's MapNotify. The time is taken when the event is
                // read, so it includes its delivery to this client.
                return event != nullptr && (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                       reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == palette;
            },
            std::chrono::seconds(5));
        if (!shown) {
            std::fprintf(stderr, "front_latency_probe: the palette did not appear with the host in front\n");
            return 1;
        }
        double ms = mappedBefore
                        ? 0.0
                        : std::chrono::duration<double, std::milli>(Clock::now() - *hostActive).count();
        times.push_back(ms);
        std::printf("%.1f\n", ms);
        std::fflush(stdout);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // With an even count the two middle values are averaged: times 3, 5, 9 and 20 give (5 + 9) / 2
    // = 7.
    double median = sorted.size() % 2 == 1 ? sorted[sorted.size() / 2]
                                           : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
    std::printf("median %.1f\nworst %.1f\n", median, sorted.back());
    xcb_disconnect(g_connection);
    return 0;
}
