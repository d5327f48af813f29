// Window on a QMainWindow: the menu bar on top, the content area below it holding the controls, which
// follow resizes by the edges they are locked to.
#include "framework/Window.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Keys.h"
#include "framework/Menu.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"
#include "framework/Shortcut.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

namespace fw {
namespace {

// How the desktop floats a window above every application's, as the platform says.
Platform::FloatingRules Rules() {
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? runtime->GetPlatform().FloatingWindowRules() : Platform::FloatingRules{};
}

} // namespace

namespace {

// How long after its first show a window's place is watched, and how long the window manager's moves
// are given to settle before the place is looked at.
constexpr int kPlaceWatchMs = 3000;
constexpr int kPlaceSettleMs = 150;
constexpr int kFrameOffsetLimit = 64;

// Positions are kept within this distance of the origin. Desktops are far smaller (X11 coordinates are
// 16-bit), and a position so bounded plus any size the toolkit accepts stays within int.
constexpr int kPositionLimit = 32000;

int ClampPosition(int position) {
    return std::clamp(position, -kPositionLimit, kPositionLimit);
}

// `value` within [low, high]; a range given the wrong way round counts from `low`.
int ClampTo(int value, int low, int high) {
    return std::clamp(value, low, std::max(low, high));
}

QRect ToQRect(const Rect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

// The standard Edit items, known by their names: each acts on the text field that has the focus, and
// is enabled only while one has it, as the platforms' own Edit menus are.
using TextFieldAction = void (*)(QLineEdit&);
TextFieldAction StandardEditAction(const std::string& name) {
    static const std::pair<const char*, TextFieldAction> standard[] = {
        {"EditUndo", [](QLineEdit& field) { field.undo(); }},
        {"EditCut", [](QLineEdit& field) { field.cut(); }},
        {"EditCopy", [](QLineEdit& field) { field.copy(); }},
        {"EditPaste", [](QLineEdit& field) { field.paste(); }},
        {"EditClear", [](QLineEdit& field) { field.del(); }},
        {"EditSelectAll", [](QLineEdit& field) { field.selectAll(); }},
    };
    for (const auto& [itemName, action] : standard) {
        if (name == itemName)
            return action;
    }
    return nullptr;
}

QLineEdit* FocusedTextField() {
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

long long OverlapArea(const QRect& a, const QRect& b) {
    QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// The place of a span [start, start + length) on one axis within [low, low + room): kept when it lies
// inside, else moved just far enough; its start never goes below `low`.
int FitSpan(int start, int length, int low, int room) {
    if (start >= low && start + length <= low + room)
        return start;
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

Rect FitOnScreens(const Rect& outer, const std::vector<Rect>& screens, int minWidth, int minHeight) {
    if (screens.empty())
        return outer;
    QRect window = ToQRect(outer);
    QRegion desktop;
    for (const Rect& screen : screens)
        desktop += ToQRect(screen);
    if (!window.isEmpty() && desktop.intersected(window) == QRegion(window))
        return outer;
    const Rect* target = &screens.front();
    long long best = 0;
    for (const Rect& screen : screens) {
        long long area = OverlapArea(window, ToQRect(screen));
        if (area > best) {
            best = area;
            target = &screen;
        }
    }
    Rect fitted = outer;
    fitted.width = std::max(std::min(outer.width, target->width), minWidth);
    fitted.height = std::max(std::min(outer.height, target->height), minHeight);
    fitted.left = FitSpan(outer.left, fitted.width, target->left, target->width);
    fitted.top = FitSpan(outer.top, fitted.height, target->top, target->height);
    return fitted;
}

namespace {

// Takes the window's "accepts no focus" mark away once the window is on screen.
class FocusOnceShown : public QObject {
public:
    explicit FocusOnceShown(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window != nullptr && event->type() == QEvent::Expose && window->isExposed()) {
            window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            window->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

class Window::Widget : public QMainWindow {
public:
    explicit Widget(Window& owner) : m_owner(owner) {}

protected:
    void changeEvent(QEvent* event) override {
        // Some window managers (openbox among them) offer maximising whatever the window asks for;
        // a window without a maximise button goes straight back to its normal size.
        if (event->type() == QEvent::WindowStateChange && !m_owner.MaximizeButton &&
            (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        QMainWindow::changeEvent(event);
    }
    void moveEvent(QMoveEvent* event) override {
        QMainWindow::moveEvent(event);
        m_owner.KeepAskedPlace();
    }
    void closeEvent(QCloseEvent* event) override {
        // Nothing cancels the closing of a window.
        m_owner.RunCloseEvent();
        event->accept();
    }

private:
    Window& m_owner;
};

class Window::ContentArea : public QWidget {
public:
    ContentArea(Window& owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

protected:
    void resizeEvent(QResizeEvent*) override { m_owner.LayoutControls(); }

private:
    Window& m_owner;
};

Window::Window() : m_widget(std::make_unique<Widget>(*this)) {
    m_content = new ContentArea(*this, m_widget.get());
    m_widget->setCentralWidget(m_content);
    m_widget->resize(100, 100);
    m_widget->setWindowIcon(ProgramIcon());
}

Window::~Window() {
    if (Runtime* runtime = Runtime::Current())
        runtime->NoteClosed(this);
}

QMainWindow* Window::NativeWindow() const {
    return m_widget.get();
}

QWidget* Window::Content() const {
    return m_content;
}

void Window::Open() {
    m_opening = true;
    m_open = true;
    if (Runtime* runtime = Runtime::Current())
        runtime->NoteOpened(this);
    if (LayoutEvent)
        Dispatch("Layout", LayoutEvent);
    ApplyProperties();
    if (CreateControlsEvent)
        Dispatch("CreateControls", CreateControlsEvent);
    // Keyboard order follows TabIndex among the controls that take the focus.
    std::vector<Control*> order = m_controls;
    std::stable_sort(order.begin(), order.end(),
                     [](Control* a, Control* b) { return a->TabIndex < b->TabIndex; });
    QWidget* previous = nullptr;
    for (Control* control : order) {
        QWidget* widget = control->Widget();
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    if (OpenEvent)
        Dispatch("Open", OpenEvent);
    m_opening = false;
    if (m_open && m_visible)
        Show();
}

void Window::Show() {
    if (Frame == 7 && Rules().mapWithoutFocus) {
        // A floating window is shown without taking the focus. Besides the user time of 0 that the
        // toolkit gives it, it is mapped as a window that takes no focus at all, for the window
        // managers (fluxbox) that give every new window the focus; once it is on screen it takes the
        // focus again when the user clicks it.
        m_widget->winId(); // the native window, made now if not yet
        if (QWindow* handle = m_widget->windowHandle()) {
            if (!m_focusOnceShown)
                m_focusOnceShown = new FocusOnceShown(m_widget.get());
            handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
            handle->removeEventFilter(m_focusOnceShown);
            handle->installEventFilter(m_focusOnceShown);
        }
    }
    if (!m_shownOnce) {
        // What the window manager does with the place asked for is seen for a moment after the first
        // show, no longer: later moves are the user's.
        QTimer::singleShot(kPlaceWatchMs, m_widget.get(), [this] {
            m_askedPlace.reset();
            NoteWindowManagerOffset();
        });
    }
    m_shownAgain = m_shownOnce;
    m_shownOnce = true;
    m_widget->show();
}

void Window::KeepAskedPlace() {
    // Some window managers (i3) put the frame, not the window, where the window asked to be, so that
    // the window lands lower by its title bar at every start. Once the moves of the mapping have
    // settled, the window is put back where it asked to be, once.
    if (!m_askedPlace || m_placeCheckPending || !m_shownOnce)
        return;
    m_placeCheckPending = true;
    QTimer::singleShot(kPlaceSettleMs, m_widget.get(), [this] {
        m_placeCheckPending = false;
        if (!m_askedPlace || !m_widget->isVisible())
            return;
        QRect now = m_widget->geometry();
        QPoint off = now.topLeft() - *m_askedPlace;
        if (off.isNull())
            return; // where it asked to be, so far
        // An offset as small as a frame's edge is the window manager's doing; a larger one is a move
        // of the user's or a place the window manager chose on purpose, and stays.
        if (std::abs(off.x()) <= kFrameOffsetLimit && std::abs(off.y()) <= kFrameOffsetLimit)
            m_widget->setGeometry(QRect(*m_askedPlace, now.size()));
        m_askedPlace.reset();
    });
}

std::optional<std::pair<int, int>> Platform::WindowOrigin(const Window&) {
    return std::nullopt;
}

void Window::NoteWindowManagerOffset() {
    Runtime* runtime = Runtime::Current();
    // Once shown again the window may have been placed anew (weston puts it elsewhere): only the first
    // show's place tells the offset. Hidden since, the window keeps that place.
    // A compositor (weston) may move the window without telling the toolkit, whose record of its
    // place then stays where the window was first shown; the display server knows better.
    if (!Rules().movesUnseen || runtime == nullptr || m_shownAgain)
        return;
    if (std::optional<std::pair<int, int>> origin = runtime->GetPlatform().WindowOrigin(*this))
        m_managerOffset = QPoint(origin->first, origin->second) - m_widget->geometry().topLeft();
}

void Window::FollowUnseenMove() {
    // Where the window is now, less the offset the window manager gave it at its first show, is where
    // the window would be asked to go to land where it is now.
    Runtime* runtime = Runtime::Current();
    if (!m_managerOffset || runtime == nullptr)
        return;
    if (std::optional<std::pair<int, int>> origin = runtime->GetPlatform().WindowOrigin(*this))
        m_unseenMove =
            QPoint(origin->first, origin->second) - *m_managerOffset - m_widget->geometry().topLeft();
}

void Window::ApplyProperties() {
    m_widget->setWindowTitle(QString::fromStdString(Title));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (CloseButton)
        flags |= Qt::WindowCloseButtonHint;
    if (MinimizeButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (MaximizeButton && Resizeable)
        flags |= Qt::WindowMaximizeButtonHint;
    if (Frame == 7) {
        // A floating window stays above the windows of other applications, as a utility window where
        // the desktop wants one.
        flags |= Qt::WindowStaysOnTopHint;
        if (Rules().utility)
            flags |= Qt::Tool;
        m_widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_widget->setWindowFlags(flags);
    if (m_widget->menuWidget())
        m_widget->menuWidget()->setVisible(MenuBarVisible);

    int bar = MenuBarHeight();
    m_content->setMinimumSize(MinWidth, MinHeight);
    m_content->setMaximumSize(std::min(MaxWidth, QWIDGETSIZE_MAX), std::min(MaxHeight, QWIDGETSIZE_MAX));
    m_widget->setMinimumSize(MinWidth, MinHeight + bar);
    m_widget->setMaximumSize(std::min(MaxWidth, QWIDGETSIZE_MAX), std::min(MaxHeight + bar, QWIDGETSIZE_MAX));
    if (!Resizeable)
        m_widget->setFixedSize(m_widget->size());
    m_designWidth = Width();
    m_designHeight = Height();
}

void Window::AddControl(Control& control) {
    control.m_window = this;
    control.Widget()->setParent(m_content);
    m_controls.push_back(&control);
}

void Window::LayoutControls() {
    int dw = m_content->width() - m_designWidth;
    int dh = m_content->height() - m_designHeight;
    for (Control* control : m_controls) {
        int left = control->Left;
        int width = control->Width;
        if (control->LockRight) {
            if (control->LockLeft)
                width += dw;
            else
                left += dw;
        }
        int top = control->Top;
        int height = control->Height;
        if (control->LockBottom) {
            if (control->LockTop)
                height += dh;
            else
                top += dh;
        }
        control->Widget()->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    }
}

void Window::Close() {
    RunCloseEvent();
    m_widget->hide();
}

void Window::RunCloseEvent() {
    if (m_closing)
        return;
    m_closing = true;
    FollowUnseenMove(); // the Close event may store the window's place
    if (CloseEvent)
        Dispatch("Close", CloseEvent);
    m_open = false;
    if (Runtime* runtime = Runtime::Current())
        runtime->NoteClosed(this);
}

void Window::SetMenuBar(std::shared_ptr<MenuBar> bar) {
    m_menuBar = std::move(bar);
    auto* qbar = new QMenuBar(m_widget.get());
    if (m_menuBar) {
        for (int i = 0; i < m_menuBar->Count(); ++i) {
            MenuItemRef menuItem = m_menuBar->Item(i);
            QMenu* menu = qbar->addMenu(QString::fromStdString(menuItem->Text));
            menu->setObjectName(QString::fromStdString(menuItem->Name));
            menu->setEnabled(menuItem->AutoEnable);
            for (int j = 0; j < menuItem->Count(); ++j) {
                MenuItemRef item = menuItem->Item(j);
                QAction* action = item->IsSeparator() ? menu->addSeparator()
                                                      : menu->addAction(QString::fromStdString(item->Text));
                action->setObjectName(QString::fromStdString(item->Name));
                action->setEnabled(item->AutoEnable);
                if (TextFieldAction edit = StandardEditAction(item->Name); edit && item->AutoEnable) {
                    auto follow = [action] { action->setEnabled(FocusedTextField() != nullptr); };
                    follow();
                    QObject::connect(qApp, &QApplication::focusChanged, action, follow);
                    QObject::connect(menu, &QMenu::aboutToShow, action, follow);
                    QObject::connect(action, &QAction::triggered, action, [edit] {
                        if (QLineEdit* field = FocusedTextField())
                            edit(*field);
                    });
                }
                if (!item->KeyboardShortcut.empty())
                    action->setShortcut(ShortcutOf(item->KeyboardShortcut));
                if (item->IsQuit()) {
                    action->setMenuRole(QAction::QuitRole);
                    QObject::connect(action, &QAction::triggered, action, [] {
                        Dispatch("Quit", [] { Need(Runtime::Current()).RequestQuit(); });
                    });
                }
            }
        }
    }
    m_widget->setMenuBar(qbar);
}

std::vector<std::string> Window::OwnKeys() const {
    // Read from the widgets the keys were given to, so that no second list has to follow them.
    std::vector<std::string> keys;
    auto add = [&keys](const QKeySequence& sequence) {
        std::string text = sequence.toString(QKeySequence::PortableText).toStdString();
        std::string canonical = text.empty() ? std::string() : CanonicalKeys(text);
        if (!canonical.empty() && std::find(keys.begin(), keys.end(), canonical) == keys.end())
            keys.push_back(canonical);
    };
    for (const QAction* action : m_widget->findChildren<QAction*>())
        add(action->shortcut());
    for (const QAbstractButton* button : m_widget->findChildren<QAbstractButton*>())
        add(button->shortcut());
    return keys;
}

int Window::MenuBarHeight() const {
    QWidget* bar = m_widget->menuWidget();
    if (bar == nullptr || !MenuBarVisible)
        return 0;
    if (auto* menuBar = qobject_cast<QMenuBar*>(bar); menuBar && menuBar->isNativeMenuBar())
        return 0;
    return bar->sizeHint().height();
}

int Window::Left() const {
    return m_widget->geometry().x() + m_unseenMove.x();
}

int Window::Top() const {
    return m_widget->geometry().y() + m_unseenMove.y() + MenuBarHeight();
}

int Window::Width() const {
    return m_widget->geometry().width();
}

int Window::Height() const {
    return m_widget->geometry().height() - MenuBarHeight();
}

int Window::ClampWidth(int width) const {
    return ClampTo(width, std::max(MinWidth, 0), std::min(MaxWidth, QWIDGETSIZE_MAX));
}

int Window::ClampHeight(int height) const {
    return ClampTo(height, std::max(MinHeight, 0), std::min(MaxHeight, QWIDGETSIZE_MAX));
}

void Window::SetBounds(int left, int top, int width, int height) {
    // Any int may come in (bounds are read from a file); nothing is added to it before it is bounded.
    int bar = MenuBarHeight();
    height = ClampHeight(height);
    m_widget->setGeometry(ClampPosition(left), ClampPosition(top) - bar, ClampWidth(width), height + bar);
    m_unseenMove = QPoint();
    if (!m_shownOnce && m_askedPlace)
        m_askedPlace = m_widget->geometry().topLeft();
    FitContent();
}

void Window::FitContent() {
    // Before the window is shown its layout has not run; the content area follows at once so that
    // controls and bounds agree from the start.
    int bar = MenuBarHeight();
    m_content->setGeometry(0, bar, m_widget->width(), m_widget->height() - bar);
}

void Window::SetLeft(int left) {
    SetBounds(left, Top(), Width(), Height());
    if (!m_shownOnce)
        m_askedPlace = m_widget->geometry().topLeft();
}

void Window::SetTop(int top) {
    SetBounds(Left(), top, Width(), Height());
    if (!m_shownOnce)
        m_askedPlace = m_widget->geometry().topLeft();
}

// Size alone leaves the position to the window manager until one is set.
void Window::SetWidth(int width) {
    m_widget->resize(ClampWidth(width), m_widget->height());
    FitContent();
}

void Window::SetHeight(int height) {
    m_widget->resize(m_widget->width(), ClampHeight(height) + MenuBarHeight());
    FitContent();
}

int Window::TitleHeight() const {
    int title = m_widget->geometry().top() - m_widget->frameGeometry().top();
    // Until the window manager has framed the window its title bar is unknown; one of the style's
    // height stands in for it, so that the title bar is not placed above the screen.
    if (title <= 0 && !m_widget->isVisible())
        title = m_widget->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_widget.get());
    return std::max(title, 0);
}

Rect Window::OuterBounds() const {
    int above = TitleHeight() + MenuBarHeight();
    return {Left(), Top() - above, Width(), Height() + above};
}

void Window::EnsureOnScreen() {
    std::vector<Rect> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        QRect area = screen->availableGeometry();
        Rect rect{area.left(), area.top(), area.width(), area.height()};
        if (screen == primary)
            screens.insert(screens.begin(), rect);
        else
            screens.push_back(rect);
    }
    int above = TitleHeight() + MenuBarHeight();
    Rect outer = OuterBounds();
    Rect fitted = FitOnScreens(outer, screens, MinWidth, MinHeight + above);
    if (fitted == outer)
        return;
    SetBounds(fitted.left, fitted.top + above, fitted.width, fitted.height - above);
}

bool Window::Visible() const {
    return m_opening ? m_visible : m_widget->isVisible();
}

void Window::SetVisible(bool visible) {
    m_visible = visible;
    if (m_opening || !m_open)
        return;
    if (visible == m_widget->isVisible())
        return; // already so: nothing to repaint, no focus to take
    if (visible)
        Show();
    else
        m_widget->hide();
}

} // namespace fw
