// X11Desktop on xcb: EWMH properties of the root window and client messages to the window manager.
#include "platform/linux/X11Desktop.h"

#include "platform/linux/XcbDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <poll.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace korvane::bridge {
namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// EWMH: the request comes from a pager or task switcher, that is, straight from the user. The
// palette only ever asks on the user's behalf (a click on its button, a double-click on a row), so
// the window manager should not treat it as an application stealing the focus.
constexpr std::uint32_t kSourceUser = 2;

// The class part of a WM_CLASS value "instance\0class\0".
std::string ClassPart(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 8)
        return {};
    const char* value = static_cast<const char*>(xcb_get_property_value(reply));
    int length = xcb_get_property_value_length(reply);
    std::string_view text(value, static_cast<std::size_t>(length));
    std::size_t end = text.find('\0');
    if (end == std::string_view::npos)
        return {};
    text.remove_prefix(end + 1);
    return std::string(text.substr(0, text.find('\0')));
}

} // namespace

X11Desktop::~X11Desktop() {
    Drop();
}

bool X11Desktop::Connected() {
    if (m_connection != nullptr && xcb_connection_has_error(m_connection) == 0)
        return true;
    Drop();
    return Connect();
}

bool X11Desktop::Connect() {
    std::optional<fw::linuxplatform::XcbDisplay> display = fw::linuxplatform::ConnectToDisplay();
    if (!display) {
        if (!m_reportedFailure) // asked every second: say it once, not once a second
            std::cerr << "korvane: bridge: cannot reach the X server" << std::endl;
        m_reportedFailure = true;
        return false;
    }
    xcb_connection_t* connection = display->connection;
    m_connection = connection;
    m_root = display->root;
    // Every name is asked before any answer is read: one round trip.
    const char* const names[] = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
                                 "_NET_WM_NAME", "UTF8_STRING"};
    std::uint32_t* const atoms[] = {&m_activeWindowAtom, &m_clientListAtom, &m_stackingAtom, &m_nameAtom,
                                    &m_utf8Atom};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    bool ok = true;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        ok = ok && reply != nullptr;
        *atoms[i] = reply ? reply->atom : 0;
    }
    if (!ok) {
        Drop();
        return false;
    }
    m_reportedFailure = false;
    return true;
}

void X11Desktop::Drop() {
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_timeWindow = 0;
}

std::optional<std::uint32_t> X11Desktop::ActiveWindow() {
    // Of any type: a window id is 32 bits, whatever type the one who set it gave it.
    xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, m_root, m_activeWindowAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    std::uint32_t window = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    return window;
}

std::string X11Desktop::ClassOf(std::uint32_t window) {
    xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    return ClassPart(reply.get());
}

std::optional<std::string> X11Desktop::FrontClass() {
    if (!Connected())
        return std::nullopt;
    // Window managers set the active window to None for a moment on every change of focus, and under
    // a Wayland compositor while a native window has the focus; mutter leaves the property out until
    // an X11 window has had the focus. Neither is another application in front: it is no answer.
    std::optional<std::uint32_t> active = ActiveWindow();
    if (!active)
        return std::nullopt;
    // A window that went away between the two questions answers with an error: no class.
    std::string name = ClassOf(*active);
    if (xcb_connection_has_error(m_connection) != 0) {
        std::cerr << "korvane: bridge: the connection to the X server broke" << std::endl;
        Drop();
        return std::nullopt;
    }
    return name;
}

std::optional<std::uint32_t> X11Desktop::FindClient(const std::string& className) {
    if (!Connected())
        return std::nullopt;
    xcb_get_property_cookie_t listCookie =
        xcb_get_property(m_connection, 0, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 0, 4096);
    Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(m_connection, listCookie, nullptr));
    if (!list || list->format != 32)
        return std::nullopt;
    const auto* windows = static_cast<const std::uint32_t*>(xcb_get_property_value(list.get()));
    std::size_t count = static_cast<std::size_t>(xcb_get_property_value_length(list.get())) / 4;
    // Every class is asked before any answer is read: one round trip for the whole list.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        cookies.push_back(
            xcb_get_property(m_connection, 0, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
    std::optional<std::uint32_t> found;
    for (std::size_t i = 0; i < count; ++i) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookies[i], nullptr));
        if (!found && ClassPart(reply.get()) == className)
            found = windows[i];
    }
    return found;
}

std::vector<std::string> X11Desktop::TitlesOfClass(const std::string& className) {
    std::vector<std::string> titles;
    if (!Connected())
        return titles;
    // The stacking list runs from the bottom up; the plain client list is the fallback.
    std::vector<std::uint32_t> windows;
    bool stacked = false;
    for (std::uint32_t atom : {m_stackingAtom, m_clientListAtom}) {
        xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, m_root, atom, XCB_ATOM_WINDOW, 0, 4096);
        Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!list || list->format != 32 || xcb_get_property_value_length(list.get()) == 0)
            continue;
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(list.get()));
        windows.assign(values, values + xcb_get_property_value_length(list.get()) / 4);
        stacked = atom == m_stackingAtom;
        break;
    }
    if (stacked)
        std::reverse(windows.begin(), windows.end());
    // Every question is asked before any answer is read: one round trip for the whole list.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (std::uint32_t window : windows)
        cookies.emplace_back(
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            xcb_get_property(m_connection, 0, window, m_nameAtom, m_utf8Atom, 0, 1024));
    for (const auto& [classCookie, nameCookie] : cookies) {
        Reply<xcb_get_property_reply_t> classReply(
            xcb_get_property_reply(m_connection, classCookie, nullptr));
        Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(m_connection, nameCookie, nullptr));
        if (ClassPart(classReply.get()) != className || !name || name->format != 8)
            continue;
        titles.emplace_back(static_cast<const char*>(xcb_get_property_value(name.get())),
                            static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
    }
    return titles;
}

std::uint32_t X11Desktop::ServerTime() {
    // The server stamps a PropertyNotify with its clock: touch a property of a window of our own and
    // read the stamp. Without an answer soon, "now" will do.
    if (m_timeWindow == 0) {
        m_timeWindow = xcb_generate_id(m_connection);
        std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, 0, m_timeWindow, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_timeWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(m_connection);
    auto deadline = Clock::now() + std::chrono::milliseconds(200);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            Reply<xcb_generic_event_t> owned(event);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window == m_timeWindow)
                    return notify->time;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(m_connection) != 0)
            return XCB_CURRENT_TIME;
        pollfd entry{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&entry, 1, static_cast<int>(left));
    }
}

std::optional<std::uint32_t> X11Desktop::Now() {
    if (!Connected())
        return std::nullopt;
    return ServerTime();
}

std::optional<std::pair<int, int>> X11Desktop::OriginOf(std::uint32_t window) {
    if (!Connected())
        return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return std::pair<int, int>(reply->dst_x, reply->dst_y);
}

bool X11Desktop::Activate(std::uint32_t window, int waitMs) {
    if (!Connected())
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_activeWindowAtom;
    message.data.data32[0] = kSourceUser;
    message.data.data32[1] = ServerTime();
    message.data.data32[2] = XCB_WINDOW_NONE; // no window of a requesting application is involved
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
    auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (ActiveWindow() == window)
            return true;
        if (xcb_connection_has_error(m_connection) != 0) {
            Drop();
            return false;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace korvane::bridge
