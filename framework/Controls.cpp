// Controls on Qt widgets: Listbox on a ListboxView over ListboxModel, BevelButton on a QPushButton,
// Timer on a QTimer.
#include "framework/Controls.h"

#include "framework/Keys.h"
#include "framework/ListboxModel.h"
#include "framework/ListboxRows.h"
#include "framework/ListboxView.h"
#include "framework/Runtime.h"
#include "framework/Shortcut.h"
#include "framework/Text.h"
#include "framework/Window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace fw {

namespace {

// The view reports a double-click of any mouse button; only the primary button's opens a row or runs
// its script, so the others are stopped before the view sees them.
class PrimaryDoubleClickOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton;
    }
};

// Whether the family's Latin letters have widths of their own; Japanese fonts often give each the
// same half width, which draws Latin text cramped and its digits small at the controls' sizes.
bool HasProportionalLatin(const QString& family) {
    QFont font(family);
    font.setPixelSize(20);
    const QFontMetrics metrics(font);
    return QFontInfo(font).family() == family &&
           metrics.horizontalAdvance(u'i') != metrics.horizontalAdvance(u'W');
}

// A family with both Japanese and Latin letters to draw whole names in: the one the system falls
// back to for Japanese when its Latin letters are proportional, else the first installed whose are,
// else that fallback as it is; empty for none.
QString JapaneseAndLatinFamily(const QFont& font) {
    const auto hasLatin = [](const QString& family) {
        return !family.isEmpty() && QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin);
    };
    const QString fallback = QRawFont::fromFont(font, QFontDatabase::Japanese).familyName();
    if (hasLatin(fallback) && HasProportionalLatin(fallback))
        return fallback;
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    auto found = std::find_if(families.begin(), families.end(), [&](const QString& family) {
        return !QFontDatabase::isPrivateFamily(family) && hasLatin(family) && HasProportionalLatin(family);
    });
    if (found != families.end())
        return *found;
    return hasLatin(fallback) ? fallback : QString();
}

// The controls show Japanese names with Latin digits and extensions in them ("01 はじめに.jsx"). A
// font without Japanese draws the kana from the family the system falls back to, and the digits and
// dots beside them too, but Latin words from itself: one name in two fonts of unlike size and shape.
// So a family with both comes first, and a whole name draws in one font.
QFont OneFontForJapanese(QFont font) {
    if (QFontDatabase::writingSystems(QFontInfo(font).family()).contains(QFontDatabase::Japanese))
        return font;
    // Asked of the font database once per font a process uses: every control asks it at start.
    static QHash<QString, QString> chosen;
    auto known = chosen.constFind(font.key());
    const QString both =
        known != chosen.constEnd() ? *known : *chosen.insert(font.key(), JapaneseAndLatinFamily(font));
    if (both.isEmpty())
        return font;
    QStringList families = font.families();
    if (families.isEmpty())
        families.append(font.family());
    families.prepend(both);
    font.setFamilies(families);
    return font;
}

// The palette is used while another application is in front, so its controls are drawn inactive
// most of the time; some themes dim the inactive colours until names and captions are hard to read
// (grey on dark grey). A control keeps its active colours when its window is not active. Redone at
// every change of its palette, the application's or the theme's included.
class ActiveColoursWhenInactive : public QObject {
public:
    explicit ActiveColoursWhenInactive(QWidget* widget) : QObject(widget), m_widget(widget) {
        widget->installEventFilter(this);
        Apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::PaletteChange)
            Apply();
        return false;
    }

private:
    void Apply() {
        QPalette palette = m_widget->palette();
        bool changed = false;
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            if (role == QPalette::NoRole ||
                palette.brush(QPalette::Inactive, role) == palette.brush(QPalette::Active, role))
                continue;
            palette.setBrush(QPalette::Inactive, role, palette.brush(QPalette::Active, role));
            changed = true;
        }
        if (changed) // the change it makes comes back here once, and finds nothing more to do
            m_widget->setPalette(palette);
    }

    QWidget* m_widget;
};

} // namespace

Control::~Control() = default;

void Control::Apply() {
    QWidget* widget = Widget();
    widget->setGeometry(Left, Top, Width, Height);
    widget->setEnabled(Enabled);
    widget->setVisible(Visible);
    QFont font = QApplication::font();
    // Pixels as drawn for a screen of 96 dpi; a desktop that scales its text up (a higher font dpi)
    // scales these too, while the window's bounds keep their meaning.
    if (TextSize > 0)
        font.setPixelSize(qRound(TextSize * std::max(1.0, widget->logicalDpiY() / 96.0)));
    widget->setFont(OneFontForJapanese(font));
    const QObjectList& children = widget->children();
    if (std::none_of(children.begin(), children.end(), [](QObject* child) {
            return dynamic_cast<ActiveColoursWhenInactive*>(child) != nullptr;
        }))
        new ActiveColoursWhenInactive(widget);
    if (!AccessibleName.empty())
        widget->setAccessibleName(QString::fromStdString(AccessibleName));
    if (m_window)
        m_window->LayoutControls();
}

// --- Listbox ---

// Rows as tall as their text needs, marks above and below included: the style's own height is cut
// to the font's height, which clips accents and underscores of a small pixel size. A row with a
// shortcut shows it at its right edge, as a menu does, and its name gives way to it.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(Listbox& list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.lineSpacing() + 4));
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QString keys = index.column() == 0 ? ShortcutText(index) : QString();
        if (keys.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        int room = ShortcutRoom(item.fontMetrics, keys);
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
        item.text =
            item.fontMetrics.elidedText(item.text, item.textElideMode, std::max(0, text.width() - room));
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        bool selected = item.state.testFlag(QStyle::State_Selected);
        QPalette::ColorGroup group =
            item.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        QRect edge = item.rect.adjusted(0, 0, -Margin(item.fontMetrics), 0);
        painter->drawText(edge, Qt::AlignRight | Qt::AlignVCenter, keys);
        painter->restore();
    }

    // How much of a row's width its shortcut takes, gap included.
    static int ShortcutRoom(const QFontMetrics& metrics, const QString& keys) {
        return keys.isEmpty() ? 0 : metrics.horizontalAdvance(keys) + 3 * Margin(metrics);
    }

    QString ShortcutText(const QModelIndex& index) const {
        std::string keys = m_list.ShortcutShown(m_list.m_model->RowOfIndex(index));
        return QString::fromUtf8(keys.data(), static_cast<qsizetype>(keys.size()));
    }

private:
    static int Margin(const QFontMetrics& metrics) { return std::max(4, metrics.averageCharWidth()); }

    Listbox& m_list;
};

// Keys and tooltips of the list's view: Return and Enter run the selected row as a double-click
// would, and a row whose name is cut off shows the list's RowHelp as its tooltip.
class Listbox::ViewEvents : public QObject {
public:
    ViewEvents(Listbox& list, ListboxView* view) : QObject(view), m_list(list), m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: the view may be half destroyed when its last events come (its viewport going).
        ListboxView* view = m_view;
        if (event->type() == QEvent::MouseButtonPress && watched == view->viewport())
            m_list.m_pressedAt = std::chrono::steady_clock::now();
        if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport())
            m_list.m_pressedAt.reset(); // the double-click has come: what waited for it may run after it
        if (event->type() == QEvent::KeyPress && watched == view) {
            auto* key = static_cast<QKeyEvent*>(event);
            bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
                if (m_list.DoubleClick && m_list.ListIndex() >= 0)
                    Dispatch(m_list.Name + " DoubleClick", m_list.DoubleClick);
                return true;
            }
        }
        if (event->type() == QEvent::ToolTip && watched == view->viewport()) {
            auto* help = static_cast<QHelpEvent*>(event);
            QModelIndex index = view->indexAt(help->pos());
            std::string text = m_list.ToolTip(m_list.m_model->RowOfIndex(index));
            if (text.empty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QString::fromUtf8(text.data(), qsizetype(text.size())),
                                   view->viewport(), view->visualRect(index));
            return true;
        }
        return false;
    }

private:
    Listbox& m_list;
    ListboxView* m_view;
};

// Turns the toolkit's contextual-menu requests on the list into the list's contextual menu: a
// right-click names the row under the pointer (which the click has selected), the keyboard's menu key
// the selected row.
class ListboxMenuFilter : public QObject {
public:
    ListboxMenuFilter(Listbox& list, ListboxView* view) : QObject(view), m_list(list), m_view(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* request = static_cast<QContextMenuEvent*>(event);
        ListboxView* view = m_view;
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
    ListboxView* m_view;
};

// With KORVANE_REPORT_FIRST_PAINT set, the list's first paint writes "first-paint" and the
// monotonic clock in nanoseconds to standard error: the start-up benchmark times the palette from
// its start to its first painted window by it. Unset, nothing is installed.
class FirstPaintReport : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "first-paint %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
            deleteLater();
        }
        return false;
    }
};

Listbox::Listbox() : m_model(std::make_unique<ListboxModel>()), m_afterClicks(std::make_unique<QTimer>()) {
    // A row's shortcut, as a screen reader should say it after the name.
    m_model->RowDescription = [this](int row) { return ShortcutShown(row); };
    m_afterClicks->setSingleShot(true);
    QObject::connect(m_afterClicks.get(), &QTimer::timeout, m_afterClicks.get(), [this] {
        std::function<void()> then = std::move(m_thenAfterClicks);
        m_thenAfterClicks = nullptr;
        if (then && ClicksUnderway())
            AfterClicks(std::move(then)); // another press came meanwhile
        else if (then)
            Dispatch(Name + " AfterClicks", then);
    });
}

Listbox::~Listbox() {
    if (!m_view)
        return;
    // The view outlives the list (its window deletes it later): nothing of it may reach the list then.
    m_view->Toggle = nullptr;
    m_view->setModel(nullptr);
    m_view->setItemDelegate(nullptr);
    delete m_events;
    delete m_delegate;
}

namespace {

// How long after a press the second click of a double-click can still come: the desktop's double-click
// time, and a little for the event to arrive.
std::chrono::milliseconds SecondClickWindow() {
    return std::chrono::milliseconds(QApplication::doubleClickInterval() + 100);
}

} // namespace

bool Listbox::ClicksUnderway() const {
    return m_pressedAt && std::chrono::steady_clock::now() - *m_pressedAt < SecondClickWindow();
}

void Listbox::AfterClicks(std::function<void()> then) {
    m_thenAfterClicks = std::move(then);
    auto left = m_pressedAt ? SecondClickWindow() - (std::chrono::steady_clock::now() - *m_pressedAt)
                            : std::chrono::steady_clock::duration::zero();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    m_afterClicks->start(static_cast<int>(std::max<long long>(ms, 0) + 1));
}

ListboxView* Listbox::View() {
    Widget();
    Rows().Publish();
    return m_view;
}

ListboxModel& Listbox::Model() {
    Rows().Publish();
    return *m_model;
}

QWidget* Listbox::Widget() {
    if (m_view)
        return m_view;
    auto* view = new ListboxView(*m_model, m_window ? m_window->Content() : nullptr);
    m_view = view;
    view->setObjectName(QString::fromStdString(Name));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setDragEnabled(false);
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_delegate = new RowDelegate(*this, view);
    view->setItemDelegate(m_delegate);
    m_events = new ViewEvents(*this, view);
    view->installEventFilter(m_events);
    view->viewport()->installEventFilter(m_events);
    view->viewport()->installEventFilter(new PrimaryDoubleClickOnly(view));
    auto* menuFilter = new ListboxMenuFilter(*this, view);
    view->installEventFilter(menuFilter);
    view->viewport()->installEventFilter(menuFilter);
    if (std::getenv("KORVANE_REPORT_FIRST_PAINT") != nullptr)
        view->viewport()->installEventFilter(new FirstPaintReport(view));

    view->Toggle = [this](int top, bool expanded) { OnViewToggled(top, expanded); };
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [this](const QModelIndex& index) {
        // A blank row takes no selection; a double-click on it must not act on the row selected before.
        if (DoubleClick && (index.flags() & Qt::ItemIsEnabled))
            Dispatch(Name + " DoubleClick", DoubleClick);
    });
    return view;
}

void Listbox::Apply() {
    Control::Apply();
    m_model->BlankRowName = BlankRowName;
    m_view->setRootIsDecorated(Hierarchical);
    m_view->setVerticalScrollBarPolicy(ScrollBarVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(ScrollbarHorizontal ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    m_view->setSelectionMode(SelectionType == 0 ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    m_view->setFocusPolicy(TabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

ListboxRows& Listbox::Rows() {
    return m_model->Rows();
}

const ListboxRows& Listbox::Rows() const {
    return m_model->Rows();
}

int Listbox::ListCount() const {
    return Rows().RowCount();
}

int Listbox::ListIndex() const {
    if (!m_view || !m_view->selectionModel())
        return -1;
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : m_model->RowOfIndex(rows.first());
}

void Listbox::SetListIndex(int row) {
    Widget();
    Rows().Publish();
    QModelIndex index = m_model->IndexOfRow(row);
    if (!index.isValid()) {
        m_view->selectionModel()->clearSelection();
        return;
    }
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

void Listbox::AddRow(std::string_view text) {
    if (m_expandingTop >= 0)
        m_lastIndex = Rows().AppendChild(m_expandingTop, text);
    else
        m_lastIndex = Rows().AppendTop(text, false);
}

void Listbox::AddRows(std::span<const std::string_view> column0, std::string_view column1) {
    if (m_expandingTop >= 0) {
        int last = Rows().AppendChildren(m_expandingTop, column0, column1);
        if (last >= 0)
            m_lastIndex = last;
        return;
    }
    // Top-level rows: the texts may be cells of this list, which storing a row can move.
    std::vector<std::string> names(column0.begin(), column0.end());
    std::string parent(column1);
    for (const std::string& name : names) {
        AddRow("");
        SetCell(m_lastIndex, 0, name);
        SetCell(m_lastIndex, 1, parent);
    }
}

void Listbox::AddRows(std::string_view fields, std::string_view marker, std::string_view column1) {
    if (m_expandingTop >= 0) {
        int last = Rows().AppendChildFields(m_expandingTop, fields, marker, column1);
        if (last >= 0)
            m_lastIndex = last;
        return;
    }
    AddRows(SplitFields(fields, marker), column1);
}

void Listbox::ReserveRows(int rows, std::size_t textBytes) {
    if (m_expandingTop < 0)
        Rows().Reserve(rows, textBytes);
}

void Listbox::AddFolder(std::string_view text) {
    m_lastIndex = Rows().AppendTop(text, true);
}

void Listbox::InsertRow(int row, std::string_view text) {
    InsertTop(row, text, false);
}

void Listbox::InsertFolder(int row, std::string_view text) {
    InsertTop(row, text, true);
}

void Listbox::InsertTop(int row, std::string_view text, bool folder) {
    ListboxRows& rows = Rows();
    if (row == rows.RowCount()) {
        m_lastIndex = rows.AppendTop(text, folder);
        return;
    }
    if (!rows.Valid(row) || rows.Locate(row).child >= 0)
        return; // only between top-level rows
    m_lastIndex = rows.InsertTop(rows.Locate(row).top, text, folder);
}

void Listbox::RemoveRow(int row) {
    Rows().RemoveRow(row);
}

void Listbox::DeleteAllRows() {
    Rows().RemoveAll();
    m_lastIndex = -1;
}

std::string Listbox::Cell(int row, int column) const {
    return std::string(Rows().Cell(row, column));
}

std::string_view Listbox::CellView(int row, int column) const {
    return Rows().Cell(row, column);
}

void Listbox::SetCell(int row, int column, std::string_view text) {
    Rows().SetCell(row, column, text);
}

std::string Listbox::ToolTip(int row) {
    QModelIndex index = Model().IndexOfRow(row);
    if (!index.isValid() || !RowHelp)
        return {};
    ListboxView* view = View();
    int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    int needed = view->fontMetrics().horizontalAdvance(index.data().toString()) + 2 * margin;
    std::string keys = ShortcutShown(row);
    needed += RowDelegate::ShortcutRoom(view->fontMetrics(),
                                        QString::fromUtf8(keys.data(), static_cast<qsizetype>(keys.size())));
    if (needed <= view->visualRect(index).width())
        return {};
    return RowHelp(row);
}

bool Listbox::IsChildRow(int row) const {
    return Rows().Valid(row) && Rows().Locate(row).child >= 0;
}

bool Listbox::IsFolder(int row) const {
    return Rows().Valid(row) && Rows().IsFolder(row);
}

void Listbox::Refresh() {
    if (m_view)
        m_view->viewport()->update();
}

std::string Listbox::ShortcutShown(int row) const {
    if (!RowShortcut || !Rows().Valid(row))
        return {};
    return KeysForDisplay(RowShortcut(row));
}

bool Listbox::Expanded(int row) const {
    return Rows().IsExpanded(row);
}

void Listbox::SetExpanded(int row, bool expanded) {
    if (!Rows().IsFolder(row) || Rows().IsExpanded(row) == expanded)
        return;
    int top = Rows().Locate(row).top;
    // The view must know the folder row before it hears of the row's children.
    Rows().Publish();
    Rows().SetExpandedFlag(top, expanded);

    // The handler's row changes reach the view in one step when it returns. A nested opening (a
    // handler that opens another row) works row by row instead.
    bool outermost = m_eventDepth == 0;
    ++m_eventDepth;
    int savedExpanding = m_expandingTop;
    m_expandingTop = expanded ? top : -1;
    if (outermost)
        Rows().BeginBatch(top);
    if (expanded && ExpandRow)
        Dispatch(Name + " ExpandRow", [&] { ExpandRow(row); });
    if (!expanded && CollapseRow)
        Dispatch(Name + " CollapseRow", [&] { CollapseRow(row); });
    if (outermost)
        Rows().EndBatch();
    m_expandingTop = savedExpanding;
    --m_eventDepth;

    // The handler may have removed or moved the row; find it again by its place before syncing.
    if (top < Rows().TopCount() && Rows().ExpandedFlag(top) == expanded)
        SyncView(top);
}

void Listbox::OnViewToggled(int top, bool expanded) {
    if (top >= Rows().ShownTops() || !Rows().TopIsFolder(top))
        return;
    SetExpanded(Rows().RowOf(top), expanded);
}

void Listbox::SyncView(int top) {
    if (!m_view)
        return;
    Rows().Publish();
    m_view->update(m_model->TopIndex(top));
}

int Listbox::ColumnCount() const {
    return Rows().Columns();
}

void Listbox::SetColumnCount(int columns) {
    if (columns == Rows().Columns())
        return;
    Rows().SetColumns(columns);
}

int Listbox::TopRow() {
    Widget();
    Rows().Publish();
    QModelIndex index = m_view->indexAt(QPoint(1, 1));
    return index.isValid() ? m_model->RowOfIndex(index) : -1;
}

void Listbox::SetTopRow(int row) {
    Widget();
    Rows().Publish();
    QModelIndex index = m_model->IndexOfRow(row);
    if (index.isValid())
        m_view->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void Listbox::PopUpContextualMenu(int row, int x, int y) {
    if (!ConstructContextualMenu)
        return;
    std::vector<MenuChoice> choices;
    Dispatch(Name + " ConstructContextualMenu", [&] { choices = ConstructContextualMenu(row); });
    if (choices.empty())
        return;
    Runtime* runtime = Runtime::Current();
    if (runtime != nullptr && runtime->Quitting())
        return;
    QMenu menu(m_view);
    for (const MenuChoice& choice : choices) {
        if (choice.IsSeparator())
            menu.addSeparator();
        else
            menu.addAction(QString::fromStdString(choice.text))->setData(choice.id);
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
    const int id = chosen->data().toInt();
    Dispatch(Name + " ContextualMenuAction", [&] { ContextualMenuAction(row, id); });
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
    if (!KeyboardShortcut.empty()) {
        QKeySequence sequence = ShortcutOf(KeyboardShortcut);
        m_button->setShortcut(sequence);
        m_button->setToolTip(QString::fromStdString(Caption) + QStringLiteral(" (") +
                             sequence.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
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
