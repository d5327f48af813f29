// Controls on Qt widgets: Listbox on a QTreeView over ListboxModel, BevelButton on a QPushButton,
// Timer on a QTimer.
#include "framework/Controls.h"

#include "framework/ListboxModel.h"
#include "framework/Runtime.h"
#include "framework/Window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <optional>

namespace fw {

Control::~Control() = default;

void Control::Apply() {
    QWidget* widget = Widget();
    widget->setGeometry(Left, Top, Width, Height);
    widget->setEnabled(Enabled);
    widget->setVisible(Visible);
    QFont font = QApplication::font();
    if (TextSize > 0)
        font.setPixelSize(TextSize);
    widget->setFont(font);
    if (m_window)
        m_window->LayoutControls();
}

// --- Listbox ---

// Turns the toolkit's contextual-menu requests on the list into the list's contextual menu: a
// right-click names the row under the pointer (which the click has selected), the keyboard's menu key
// the selected row.
class ListboxMenuFilter : public QObject {
public:
    ListboxMenuFilter(Listbox& list, QObject* parent) : QObject(parent), m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* request = static_cast<QContextMenuEvent*>(event);
        QTreeView* view = m_list.m_view;
        int row = -1;
        QPoint at = request->globalPos();
        if (request->reason() == QContextMenuEvent::Mouse) {
            // The event's own position, in the widget it came to (the viewport, or the view's frame).
            QPoint inViewport = watched == view->viewport() ? request->pos()
                                                            : view->viewport()->mapFrom(view, request->pos());
            QModelIndex index = view->indexAt(inViewport);
            row = index.isValid() ? m_list.m_model->RowOfIndex(index) : -1;
            if (row >= 0)
                m_list.SetListIndex(row);
        } else {
            row = m_list.ListIndex();
            if (row >= 0) {
                QRect rect = view->visualRect(m_list.m_model->IndexOfRow(row));
                at = view->viewport()->mapToGlobal(rect.bottomLeft());
            }
        }
        m_list.PopUpContextualMenu(row, at.x(), at.y());
        return true;
    }

private:
    Listbox& m_list;
};

Listbox::Listbox() : m_model(std::make_unique<ListboxModel>()) {}

Listbox::~Listbox() {
    if (m_view)
        m_view->setModel(nullptr);
}

QTreeView* Listbox::View() {
    Widget();
    m_model->Publish();
    return m_view;
}

ListboxModel& Listbox::Model() {
    m_model->Publish();
    return *m_model;
}

QWidget* Listbox::Widget() {
    if (m_view)
        return m_view;
    m_view = new QTreeView(m_window ? m_window->Content() : nullptr);
    m_view->setObjectName(QString::fromStdString(Name));
    m_view->setModel(m_model.get());
    m_view->setUniformRowHeights(true);
    m_view->setExpandsOnDoubleClick(false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setDragEnabled(false);
    m_view->header()->setStretchLastSection(true);
    m_view->header()->setSectionsMovable(false);

    QObject::connect(m_view, &QTreeView::expanded, m_view, [this](const QModelIndex& index) {
        if (!index.parent().isValid())
            OnViewToggled(index.row(), true);
    });
    QObject::connect(m_view, &QTreeView::collapsed, m_view, [this](const QModelIndex& index) {
        if (!index.parent().isValid())
            OnViewToggled(index.row(), false);
    });
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    auto* menuFilter = new ListboxMenuFilter(*this, m_view);
    m_view->installEventFilter(menuFilter);
    m_view->viewport()->installEventFilter(menuFilter);

    QObject::connect(m_view, &QTreeView::doubleClicked, m_view, [this](const QModelIndex&) {
        if (DoubleClick)
            Dispatch(Name + " DoubleClick", DoubleClick);
    });
    return m_view;
}

void Listbox::Apply() {
    Control::Apply();
    m_view->setRootIsDecorated(Hierarchical);
    m_view->setHeaderHidden(!HasHeading);
    m_view->setVerticalScrollBarPolicy(ScrollBarVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(ScrollbarHorizontal ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    m_view->setSelectionMode(SelectionType == 0 ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    m_view->setFocusPolicy(TabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

int Listbox::ListCount() const {
    return m_model->RowCount();
}

int Listbox::ListIndex() const {
    if (!m_view || !m_view->selectionModel())
        return -1;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_model->RowOfIndex(rows.first());
}

void Listbox::SetListIndex(int row) {
    Widget();
    m_model->Publish();
    QModelIndex index = m_model->IndexOfRow(row);
    if (!index.isValid()) {
        m_view->selectionModel()->clearSelection();
        return;
    }
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

void Listbox::AddRow(std::string text) {
    if (m_expandingTop >= 0)
        m_lastIndex = m_model->AppendChild(m_expandingTop, std::move(text));
    else
        m_lastIndex = m_model->AppendTop(std::move(text), false);
}

void Listbox::AddFolder(std::string text) {
    m_lastIndex = m_model->AppendTop(std::move(text), true);
}

void Listbox::RemoveRow(int row) {
    m_model->RemoveRow(row);
}

void Listbox::DeleteAllRows() {
    m_model->RemoveAll();
    m_lastIndex = -1;
}

std::string Listbox::Cell(int row, int column) const {
    return m_model->Cell(row, column);
}

void Listbox::SetCell(int row, int column, std::string text) {
    m_model->SetCell(row, column, std::move(text));
}

bool Listbox::Expanded(int row) const {
    return m_model->IsExpanded(row);
}

void Listbox::SetExpanded(int row, bool expanded) {
    if (!m_model->IsFolder(row) || m_model->IsExpanded(row) == expanded)
        return;
    int top = m_model->Locate(row).top;
    m_model->SetExpandedFlag(top, expanded);

    // The handler's row changes reach the view in one step when it returns. A nested opening (a
    // handler that opens another row) works row by row instead.
    bool outermost = m_eventDepth == 0;
    ++m_eventDepth;
    int savedExpanding = m_expandingTop;
    m_expandingTop = expanded ? top : -1;
    if (outermost)
        m_model->BeginBatch(top);
    if (expanded && ExpandRow)
        Dispatch(Name + " ExpandRow", [&] { ExpandRow(row); });
    if (!expanded && CollapseRow)
        Dispatch(Name + " CollapseRow", [&] { CollapseRow(row); });
    if (outermost)
        m_model->EndBatch();
    m_expandingTop = savedExpanding;
    --m_eventDepth;

    // The handler may have removed or moved the row; find it again by its place before syncing.
    if (top < m_model->TopCount() && m_model->ExpandedFlag(top) == expanded)
        SyncView(top, expanded);
}

void Listbox::OnViewToggled(int top, bool expanded) {
    if (m_syncing || top >= m_model->TopCount())
        return;
    if (!m_model->IsFolder(m_model->RowOf(top))) {
        SyncView(top, false);
        return;
    }
    SetExpanded(m_model->RowOf(top), expanded);
}

void Listbox::SyncView(int top, bool expanded) {
    if (!m_view)
        return;
    m_model->Publish();
    m_syncing = true;
    m_view->setExpanded(m_model->TopIndex(top), expanded);
    m_syncing = false;
}

int Listbox::ColumnCount() const {
    return m_model->Columns();
}

void Listbox::SetColumnCount(int columns) {
    if (columns == m_model->Columns())
        return;
    m_model->SetColumns(columns);
    // A reset forgets which rows the view had open; give it back.
    for (int top = 0; top < m_model->TopCount(); ++top) {
        if (m_model->ExpandedFlag(top))
            SyncView(top, true);
    }
}

int Listbox::TopRow() {
    Widget();
    m_model->Publish();
    QModelIndex index = m_view->indexAt(QPoint(1, 1));
    return index.isValid() ? m_model->RowOfIndex(index) : -1;
}

void Listbox::SetTopRow(int row) {
    Widget();
    m_model->Publish();
    QModelIndex index = m_model->IndexOfRow(row);
    if (index.isValid())
        m_view->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void Listbox::PopUpContextualMenu(int row, int x, int y) {
    if (!ConstructContextualMenu)
        return;
    std::vector<std::string> texts;
    Dispatch(Name + " ConstructContextualMenu", [&] { texts = ConstructContextualMenu(row); });
    if (texts.empty())
        return;
    Runtime* runtime = Runtime::Current();
    if (runtime != nullptr && runtime->Quitting())
        return;
    QMenu menu(m_view);
    for (const std::string& text : texts) {
        if (text == "-")
            menu.addSeparator();
        else
            menu.addAction(QString::fromStdString(text))->setData(QString::fromStdString(text));
    }
    QAction* chosen = nullptr;
    {
        // Like a message box, the menu holds the timers' ticks while it is up.
        std::optional<Runtime::ModalScope> modal;
        if (runtime != nullptr)
            modal.emplace(*runtime);
        chosen = menu.exec(QPoint(x, y));
    }
    if (chosen == nullptr || !ContextualMenuAction)
        return;
    std::string text = chosen->data().toString().toStdString();
    Dispatch(Name + " ContextualMenuAction", [&] { ContextualMenuAction(row, text); });
}

// --- BevelButton ---

QWidget* BevelButton::Widget() {
    if (m_button)
        return m_button;
    m_button = new QPushButton(m_window ? m_window->Content() : nullptr);
    m_button->setObjectName(QString::fromStdString(Name));
    m_button->setAutoDefault(false);
    QObject::connect(m_button, &QPushButton::clicked, m_button, [this] { Push(); });
    return m_button;
}

void BevelButton::Apply() {
    Control::Apply();
    m_button->setText(QString::fromStdString(Caption));
    m_button->setFocusPolicy(AcceptFocus ? Qt::StrongFocus : Qt::NoFocus);
}

void BevelButton::Push() {
    if (Action)
        Dispatch(Name + " Action", Action);
}

// --- Timer ---

Timer::Timer() : m_timer(std::make_unique<QTimer>()) {
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { Fire(); });
}

Timer::~Timer() = default;

void Timer::Reset() {
    if (Mode == 0) {
        m_timer->stop();
        return;
    }
    m_timer->setSingleShot(Mode == 1);
    m_timer->start(Period);
}

void Timer::Fire() {
    if (m_owner != nullptr && !m_owner->IsOpen())
        return;
    if (Runtime* runtime = Runtime::Current(); runtime != nullptr && runtime->ModalOpen())
        return;
    if (Action)
        Dispatch(Name + " Action", Action);
}

bool Timer::Running() const {
    return m_timer->isActive();
}

} // namespace fw
