// Hearing, on the palette's own X connection (Qt's), that the window manager has made another window
// the active one: a PropertyNotify of _NET_ACTIVE_WINDOW on the root window. Nothing is asked of the
// X server while the active window stays, so watching costs nothing.
#pragma once

#include <functional>
#include <memory>

namespace korvane::bridge {

class ActiveWindowWatch {
public:
    // Runs `changed` on the event loop after each change of the active window; several changes that
    // arrive together run it once. Does nothing off an X11 display.
    explicit ActiveWindowWatch(std::function<void()> changed);
    ~ActiveWindowWatch();
    ActiveWindowWatch(const ActiveWindowWatch&) = delete;
    ActiveWindowWatch& operator=(const ActiveWindowWatch&) = delete;

    // False when there is no X11 display to watch.
    bool Watching() const;

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};

} // namespace korvane::bridge
