// Controls of a window: the list box, the bevel button and the timer. Each reports its events through
// std::function members, called through Dispatch.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QWidget;
class QPushButton;
class QTimer;
class QObject;

namespace fw {

class ListboxModel;
class ListboxView;
class RowDelegate;
class ListboxRows;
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
    // The name a screen reader gives the control; empty: the toolkit's own (a button's caption).
    std::string AccessibleName;

    // The toolkit widget, made on first use with the window's content area as parent.
    virtual QWidget* Widget() = 0;
    // Applies the design-time properties to the widget.
    virtual void Apply();

protected:
    friend class Window;
    Window* m_window = nullptr;
};

// One item of a contextual menu: the id its choice is told by, and what it shows. An item without
// text is a separator line.
struct MenuChoice {
    int id = 0;
    std::string text;
    static MenuChoice Separator() { return {}; }
    bool IsSeparator() const { return text.empty(); }
    bool operator==(const MenuChoice&) const = default;
};

// A hierarchical list: flat rows counted from 0, two cells each, top-level folder rows that open
// and close. Only top-level rows can be folders.
class Listbox : public Control {
public:
    Listbox();
    ~Listbox() override;

    std::function<void(int row)> ExpandRow;
    std::function<void(int row)> CollapseRow;
    // A double-click with the primary button, or Return or Enter, on the selected row.
    std::function<void()> DoubleClick;
    // The text shown as a row's tooltip when its name does not fit the list's width (the whole name,
    // say, and its path); empty: no tooltip.
    std::function<std::string(int row)> RowHelp;
    // A row's contextual menu, asked for by a right-click on the row or the keyboard's menu key (for
    // the selected row); `row` is -1 outside every row. Construct gives the items in order; no items,
    // no menu. Action gets the id of the item chosen.
    std::function<std::vector<MenuChoice>(int row)> ConstructContextualMenu;
    std::function<void(int row, int id)> ContextualMenuAction;
    // The key combination (portable text, "Ctrl+Alt+J") shown at a row's right edge, as a menu shows
    // an item's; empty: none. Asked only for the rows being drawn.
    std::function<std::string(int row)> RowShortcut;

    // What a screen reader calls a row without a name (the one that ends the list or an opened
    // folder); empty: nothing.
    std::string BlankRowName;
    bool Hierarchical = true;
    bool HasHeading = false; // the list shows no heading row; only false is offered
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
    void AddRow(std::string_view text);
    // For each text of `column0`, as AddRow("") with that text set in column 0 and `column1` in
    // column 1; the rows and events are those of that loop, in one step. The texts may be views of
    // this list's own cells (CellView).
    void AddRows(std::span<const std::string_view> column0, std::string_view column1);
    // The same with the texts of column 0 given as the fields of `fields` split at `marker`, as
    // SplitFields splits them; a folder's child list kept in one of its cells opens without a list
    // of its names being made.
    void AddRows(std::string_view fields, std::string_view marker, std::string_view column1);
    // Room for `rows` top-level rows holding `textBytes` bytes of text in all, about to be added: a
    // hint that spares a large fill its growing; the rows are as without it.
    void ReserveRows(int rows, std::size_t textBytes);
    // Appends a closed folder row at the end of the top level.
    void AddFolder(std::string_view text);
    // Insert a plain or a closed folder row at the top level, at flat row `row`: a top-level row's
    // index, or ListCount() for the end. The rows from there move down by one.
    void InsertRow(int row, std::string_view text);
    void InsertFolder(int row, std::string_view text);
    void RemoveRow(int row);
    void DeleteAllRows();

    // Empty text for a row or column that does not exist.
    std::string Cell(int row, int column) const;
    // The same without a copy; the view is valid until the list next changes.
    std::string_view CellView(int row, int column) const;
    void SetCell(int row, int column, std::string_view text);

    // The tooltip the view shows for a row: RowHelp's text when the row's name is cut off, else empty.
    std::string ToolTip(int row);

    // True for a row inside an opened folder row.
    bool IsChildRow(int row) const;
    // True for a top-level row that opens.
    bool IsFolder(int row) const;
    // Draws the rows again, for a change that RowShortcut's answers do not announce themselves.
    void Refresh();
    // The combination at a row's right edge as drawn there; empty when it has none.
    std::string ShortcutShown(int row) const;

    // Only folder rows open: for any other row the change is ignored and the row reads as closed.
    bool Expanded(int row) const;
    void SetExpanded(int row, bool expanded);

    int ColumnCount() const;
    void SetColumnCount(int columns);

    // The first row in view, -1 for an empty list; scrolling so that `row` comes first, as far as the
    // list reaches.
    int TopRow();
    void SetTopRow(int row);

    // True from a press of the mouse on the rows until the time for a second click of a double-click
    // has passed (or the double-click has come). A change of the rows in that time would move the
    // second click to another row, or lose the double-click.
    bool ClicksUnderway() const;
    // Runs `then` on the event loop once ClicksUnderway is false; only the last `then` asked for runs.
    void AfterClicks(std::function<void()> then);

    // The rows as plain data, for reading.
    const ListboxRows& RowStore() const { return Rows(); }

    // What the view shows, for tests and the platform; rows added so far are published to it first.
    ListboxModel& Model();
    ListboxView* View();
    QWidget* Widget() override;
    void Apply() override;

private:
    class ViewEvents;
    friend class RowDelegate;
    ListboxRows& Rows();
    const ListboxRows& Rows() const;
    void InsertTop(int row, std::string_view text, bool folder);
    friend class ListboxMenuFilter;
    // Shows the contextual menu of `row` at the screen point (x, y) and runs the item chosen.
    void PopUpContextualMenu(int row, int x, int y);
    void OnViewToggled(int top, bool expanded);
    // Draws the folder row's triangle as the row now is.
    void SyncView(int top);

    std::unique_ptr<ListboxModel> m_model;
    ListboxView* m_view = nullptr;
    ViewEvents* m_events = nullptr; // children of the view, deleted with the list
    RowDelegate* m_delegate = nullptr;
    std::optional<std::chrono::steady_clock::time_point> m_pressedAt; // the last press on the rows
    std::unique_ptr<QTimer> m_afterClicks;
    std::function<void()> m_thenAfterClicks;
    int m_lastIndex = -1;
    int m_expandingTop = -1; // the folder whose ExpandRow event runs now
    int m_eventDepth = 0;
};

class BevelButton : public Control {
public:
    std::function<void()> Action;
    std::string Caption;
    int CaptionAlign = 3; // centred
    bool AcceptFocus = true;
    // "Cmd+" and a key (Cmd is Ctrl outside the Mac): pressing it in the window pushes the button,
    // even when the button takes no focus. It is shown with the caption as the button's tooltip.
    std::string KeyboardShortcut;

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
