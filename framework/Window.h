// A top-level window: its events, its design-time properties, its controls and its bounds. Bounds are
// those of the content area, below the menu bar, in screen pixels.
#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMainWindow;
class QObject;
class QWidget;

namespace fw {

class Control;
class MenuBar;

// A rectangle in screen pixels.
struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Where a window whose outer rectangle (content, menu bar and title bar) is `outer` goes so that all of
// it, from the title bar to the bottom edge of its content, lies on the screens (`screens`: their
// usable areas). A rectangle that already does comes back unchanged. Otherwise each axis is corrected
// on its own, on the screen the window overlaps most (the first when it overlaps none): an axis that
// lies within that screen keeps its place, the other moves just far enough, and a window larger than
// the screen shrinks to it, never below `minWidth` × `minHeight`; the title bar wins when even that
// does not fit.
Rect FitOnScreens(const Rect& outer, const std::vector<Rect>& screens, int minWidth, int minHeight);

class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window's events, in the order Open raises the first three.
    std::function<void()> LayoutEvent;
    std::function<void()> CreateControlsEvent;
    std::function<void()> OpenEvent;
    std::function<void()> CloseEvent;

    // Design-time properties; set them in LayoutEvent, they take effect when it returns.
    std::string Title;
    int MinWidth = 64, MinHeight = 64;
    int MaxWidth = 32000, MaxHeight = 32000;
    int Placement = 0;
    // 7: a floating palette that stays above the windows of every application and never takes the
    // keyboard focus when shown. Anything else: a document window.
    int Frame = 0;
    bool Resizeable = true;
    bool LiveResize = true;
    bool CloseButton = true;
    bool MinimizeButton = true;
    bool MaximizeButton = true;
    bool MenuBarVisible = true;

    // Raises Layout, CreateControls and Open, each through Dispatch, then shows the window when
    // Visible is true.
    void Open();
    // Closes the window: its Close event runs, once, and the window goes.
    void Close();
    bool IsOpen() const { return m_open; }

    // Places a control on the window's content area; its Apply then positions it.
    void AddControl(Control& control);
    void SetMenuBar(std::shared_ptr<MenuBar> bar);
    std::shared_ptr<MenuBar> GetMenuBar() const { return m_menuBar; }
    // The key combinations the window answers itself, its menu items' and its buttons' (portable text,
    // "Ctrl+Q"), each once, in no particular order.
    std::vector<std::string> OwnKeys() const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    // Makes the window usable where it is: moves it (and shrinks it, when it is larger than the screen)
    // so that its title bar, menu bar and content lie on a screen, as FitOnScreens says. A window that
    // already lies on the screens stays exactly where it is.
    void EnsureOnScreen();
    // The content area with the menu bar and the window manager's title bar above it. The title bar's
    // height is known once the window is shown and framed; before that the style's stands in for it.
    Rect OuterBounds() const;

    bool Visible() const;
    void SetVisible(bool visible);

    // The toolkit's window, for the platform layer and tests.
    QMainWindow* NativeWindow() const;
    // The content area, parent of the controls.
    QWidget* Content() const;

private:
    class Widget;
    class ContentArea;
    friend class Widget;
    friend class ContentArea;
    friend class Control;
    friend class Runtime;

    void ApplyProperties();
    void Show();
    void KeepAskedPlace();
    void NoteWindowManagerOffset();
    void FollowUnseenMove();
    void LayoutControls();
    void RunCloseEvent();
    int MenuBarHeight() const;
    int TitleHeight() const;
    int ClampWidth(int width) const;
    int ClampHeight(int height) const;
    void SetBounds(int left, int top, int width, int height);
    void FitContent();

    std::unique_ptr<Widget> m_widget;
    ContentArea* m_content = nullptr;
    std::vector<Control*> m_controls;
    std::shared_ptr<MenuBar> m_menuBar;
    int m_designWidth = 0, m_designHeight = 0; // content size the controls' rectangles refer to
    bool m_visible = true;
    QObject* m_focusOnceShown = nullptr; // owned by the widget
    bool m_shownOnce = false;
    bool m_shownAgain = false;          // shown, hidden and shown again
    std::optional<QPoint> m_askedPlace; // the window's place asked for before its first show
    bool m_placeCheckPending = false;
    // Where a compositor moves the window without telling the toolkit (weston): where the display
    // server had the window less where the toolkit had it, once the first show settled (the window
    // manager's frame offset); and the move since then that the toolkit was not told of, which
    // Left() and Top() add to the toolkit's place.
    std::optional<QPoint> m_managerOffset;
    QPoint m_unseenMove;
    bool m_opening = false;
    bool m_open = false;
    bool m_closing = false;
};

} // namespace fw
