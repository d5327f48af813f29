// Controls of a window: the list box, the bevel button and the timer. Each reports its events through
// std::function members, called through Dispatch.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QTreeView;
class QPushButton;
class QTimer;

namespace fw {

class ListboxModel;
class Window;

// What every control placed on a window has: a name, a rectangle in the window's content area and
// the edges it is locked to when the window is resized.
class Control {
public:
    virtual ~Control();
    std::string Name;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool LockLeft = true, LockTop = true, LockRight = false, LockBottom = false;
    int TabIndex = 0;
    bool TabStop = true;
    bool Enabled = true;
    bool Visible = true;
    std::string TextFont = "System";
    // Points of the old platform, where a point was a pixel: text keeps the size the controls' pixel
    // rectangles were drawn for. 0 is the system size.
    int TextSize = 0;

    // The toolkit widget, made on first use with the window's content area as parent.
    virtual QWidget* Widget() = 0;
    // Applies the design-time properties to the widget.
    virtual void Apply();

protected:
    friend class Window;
    Window* m_window = nullptr;
};

// A hierarchical list: flat rows counted from 0, two cells each, top-level folder rows that open
// and close. Only top-level rows can be folders.
class Listbox : public Control {
public:
    Listbox();
    ~Listbox() override;

    std::function<void(int row)> ExpandRow;
    std::function<void(int row)> CollapseRow;
    std::function<void()> DoubleClick;
    // A row's contextual menu, asked for by a right-click on the row or the keyboard's menu key (for
    // the selected row); `row` is -1 outside every row. Construct gives the items' texts in order, "-"
    // for a separator; no items, no menu. Action gets the text of the item chosen.
    std::function<std::vector<std::string>(int row)> ConstructContextualMenu;
    std::function<void(int row, const std::string& text)> ContextualMenuAction;

    bool Hierarchical = true;
    bool HasHeading = false;
    bool ScrollBarVertical = true;
    bool ScrollbarHorizontal = false;
    int SelectionType = 0; // one row at a time

    int ListCount() const;
    // The selected row, -1 for none.
    int ListIndex() const;
    void SetListIndex(int row);
    // The row added last by AddRow or AddFolder.
    int LastIndex() const { return m_lastIndex; }

    // Outside an opening: appends a top-level row. While a folder row opens (inside ExpandRow):
    // appends a child row below it, after those already added in that event.
    void AddRow(std::string text);
    // Appends a closed folder row at the end of the top level.
    void AddFolder(std::string text);
    void RemoveRow(int row);
    void DeleteAllRows();

    // Empty text for a row or column that does not exist.
    std::string Cell(int row, int column) const;
    void SetCell(int row, int column, std::string text);

    // Only folder rows open: for any other row the change is ignored and the row reads as closed.
    bool Expanded(int row) const;
    void SetExpanded(int row, bool expanded);

    int ColumnCount() const;
    void SetColumnCount(int columns);

    // The first row in view, -1 for an empty list; scrolling so that `row` comes first, as far as the
    // list reaches.
    int TopRow();
    void SetTopRow(int row);

    // What the view shows, for tests and the platform; rows added so far are published to it first.
    ListboxModel& Model();
    QTreeView* View();
    QWidget* Widget() override;
    void Apply() override;

private:
    friend class ListboxMenuFilter;
    // Shows the contextual menu of `row` at the screen point (x, y) and runs the item chosen.
    void PopUpContextualMenu(int row, int x, int y);
    void OnViewToggled(int top, bool expanded);
    void SyncView(int top, bool expanded);

    std::unique_ptr<ListboxModel> m_model;
    QTreeView* m_view = nullptr;
    int m_lastIndex = -1;
    int m_expandingTop = -1; // the folder whose ExpandRow event runs now
    int m_eventDepth = 0;
    bool m_syncing = false;
};

class BevelButton : public Control {
public:
    std::function<void()> Action;
    std::string Caption;
    int CaptionAlign = 3; // centred
    bool AcceptFocus = true;

    // Presses the button as a click would.
    void Push();
    QWidget* Widget() override;
    void Apply() override;

private:
    QPushButton* m_button = nullptr;
};

class Timer {
public:
    Timer();
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::string Name;
    std::function<void()> Action;
    // 0: off, 1: fires once, 2: fires again and again.
    int Mode = 2;
    int Period = 1000; // ms

    // Starts (or restarts) the timer as Mode and Period say.
    void Reset();
    // Fires Action now, as a tick would. A timer that belongs to a window goes quiet once the window
    // has closed, as the window's controls do; no timer fires while a modal dialog is up.
    void Fire();
    bool Running() const;

protected:
    void BelongTo(const Window* window) { m_owner = window; }

private:
    std::unique_ptr<QTimer> m_timer;
    const Window* m_owner = nullptr;
};

} // namespace fw
