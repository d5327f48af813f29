// ActiveWindowWatch: a native event filter on Qt's xcb connection.
#include "platform/linux/ActiveWindowWatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>
#include <xcb/xcb.h>

namespace korvane::bridge {
namespace {

// Watches Qt's xcb connection for PropertyNotify events of _NET_ACTIVE_WINDOW on every root window
// whose event mask could be extended. Install adds PropertyChange to each root's mask and then
// enters the Filter into Qt's native event filter chain. A matching event queues one call of the
// callback on the event loop through m_context, and m_queued folds a burst of events into that one
// call. Replies from xcb are malloc'd, so Reply frees them with std::free. ActiveWindowWatch owns
// the Filter, and Watching tells whether Install succeeded.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

class ActiveWindowWatch::Filter : public QAbstractNativeEventFilter {
public:
    explicit Filter(std::function<void()> changed) : m_changed(std::move(changed)) {}
    ~Filter() override {
        // The filter is removed only if it was installed and the application still exists.
        if (m_installed && QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // Returns false without installing when there is no GUI application, the platform is not xcb,
    // there is no connection, the atom cannot be interned, or no root's attributes could be read.
    bool Install() {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection == nullptr)
            return false;
        const char* name = "_NET_ACTIVE_WINDOW";
        // only_if_exists is 0, so the server creates the atom if it does not know it yet.
        Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        if (!atom)
            return false;
        m_atom = atom->atom;
        // The root's event mask is this connection's own and Qt has set it already: add to it, never
        // replace it.
        for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
             screens.rem > 0; xcb_screen_next(&screens)) {
            xcb_window_t root = screens.data->root;
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, root), nullptr));
            // A root whose attributes cannot be read is skipped, and the other screens are still
            // watched.
            if (!attributes)
                continue;
            std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            m_roots.push_back(root);
        }
        xcb_flush(connection);
        if (m_roots.empty())
            return false;
        app->installNativeEventFilter(this);
        m_installed = true;
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The mask clears the high bit that marks events sent by another client, so a sent
        // PropertyNotify counts as well.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // Other property changes on the roots, and events from other windows, pass on untouched.
        if (notify->atom != m_atom ||
            std::find(m_roots.begin(), m_roots.end(), notify->window) == m_roots.end())
            return false;
        // Not from inside the toolkit's event handling: the handler asks the X server and may show
        // the palette. Changes that come together are one run.
        if (!m_queued) {
            // m_queued stays true until the queued call runs. It is cleared before m_changed is
            // called, so a change during the callback queues a new call.
            m_queued = true;
            QMetaObject::invokeMethod(
                &m_context,
                [this] {
                    m_queued = false;
                    m_changed();
                },
                Qt::QueuedConnection);
        }
        return false; // Qt sees the event as before
    }

    bool Installed() const { return m_installed; }

private:
    std::function<void()> m_changed;
    // It is destroyed with the Filter, and calls still queued on it are dropped with it, so the
    // lambda never runs after the Filter is gone.
    QObject m_context; // runs the queued calls; what is queued goes with it
    std::vector<xcb_window_t> m_roots;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    bool m_installed = false;
    bool m_queued = false;
};

ActiveWindowWatch::ActiveWindowWatch(std::function<void()> changed)
    : m_filter(std::make_unique<Filter>(std::move(changed))) {
    // The warning is printed only on xcb, where watching was expected; off X11 nothing is said.
    if (!m_filter->Install() && QGuiApplication::platformName() == QLatin1String("xcb"))
        std::cerr << "korvane: bridge: cannot watch the active window; the palette follows it each second"
                  << std::endl;
}

ActiveWindowWatch::~ActiveWindowWatch() = default;

bool ActiveWindowWatch::Watching() const {
    return m_filter->Installed();
}

} // namespace korvane::bridge
