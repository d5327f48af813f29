// A top-level window: its events, its design-time properties, its controls and its bounds. Bounds are
// those of the content area, below the menu bar, in screen pixels.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMainWindow;
class QWidget;

namespace fw {

class Control;
class MenuBar;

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

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    // Moves the window onto the primary screen when no part of it lies on any screen.
    void EnsureOnScreen();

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
    void LayoutControls();
    void RunCloseEvent();
    int MenuBarHeight() const;
    void SetBounds(int left, int top, int width, int height);
    void FitContent();

    std::unique_ptr<Widget> m_widget;
    ContentArea* m_content = nullptr;
    std::vector<Control*> m_controls;
    std::shared_ptr<MenuBar> m_menuBar;
    int m_designWidth = 0, m_designHeight = 0; // content size the controls' rectangles refer to
    bool m_visible = true;
    bool m_opening = false;
    bool m_open = false;
    bool m_closing = false;
};

} // namespace fw
