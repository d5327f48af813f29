// The list box's rows: flat numbering over a two-level tree, openings and closings in one step each,
// all under Qt's model tester; and its view, which shows the rows as a tree.
#include "framework/Controls.h"
#include "framework/ListboxModel.h"
#include "framework/ListboxView.h"
#include "framework/Runtime.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace fw {
namespace {

// A list with the program's own opening and closing: the child names sit in column 1 of the folder row.
class ListboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.ExpandRow = [this](int row) {
            ++expands;
            std::string names = list.Cell(row, 1);
            for (std::string_view name : Split(names)) {
                list.AddRow("");
                list.SetCell(list.LastIndex(), 0, std::string(name));
                list.SetCell(list.LastIndex(), 1, list.Cell(row, 0));
            }
        };
        list.CollapseRow = [this](int row) {
            ++collapses;
            int n = static_cast<int>(Split(list.Cell(row, 1)).size());
            for (int k = row + n; k >= row + 1; --k)
                list.RemoveRow(k);
        };
    }
    static std::vector<std::string_view> Split(std::string_view text) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (std::size_t at; (at = text.find(',', start)) != std::string_view::npos; start = at + 1)
            parts.push_back(text.substr(start, at - start));
        parts.push_back(text.substr(start));
        return parts;
    }
    void addFolder(const std::string& name, const std::string& children) {
        list.AddFolder("");
        list.SetCell(list.LastIndex(), 1, children);
        list.SetCell(list.LastIndex(), 0, name);
    }
    std::vector<std::string> column0() const {
        std::vector<std::string> cells;
        for (int row = 0; row < list.ListCount(); ++row)
            cells.push_back(list.Cell(row, 0));
        return cells;
    }

    Listbox list;
    QAbstractItemModelTester tester{&list.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    int expands = 0;
    int collapses = 0;
};

using Rows = std::vector<std::string>;

TEST_F(ListboxTest, OpeningInsertsBelowTheFolderAndClosingRestoresTheRows) {
    addFolder("A", "a1,a2");
    list.AddRow("plain");
    addFolder("B", "b1");
    list.AddRow("");
    EXPECT_EQ(column0(), (Rows{"A", "plain", "B", ""}));

    list.SetExpanded(2, true);
    EXPECT_EQ(column0(), (Rows{"A", "plain", "B", "b1", ""}));
    list.SetExpanded(0, true);
    EXPECT_EQ(column0(), (Rows{"A", "a1", "a2", "plain", "B", "b1", ""}));
    EXPECT_EQ(list.Cell(2, 1), "A");
    EXPECT_TRUE(list.Expanded(0));
    EXPECT_TRUE(list.Expanded(4));
    EXPECT_FALSE(list.Expanded(1)); // a child row never opens
    list.SetExpanded(1, true);
    EXPECT_FALSE(list.Expanded(1));

    list.SetExpanded(0, false);
    EXPECT_EQ(column0(), (Rows{"A", "plain", "B", "b1", ""}));
    list.SetExpanded(2, false);
    EXPECT_EQ(column0(), (Rows{"A", "plain", "B", ""}));
    EXPECT_EQ(expands, 2);
    EXPECT_EQ(collapses, 2);
}

TEST_F(ListboxTest, APlainRowIgnoresOpeningAndSettingTheSameStateRaisesNoEvent) {
    list.AddRow("x.jsx");
    list.SetExpanded(0, true);
    EXPECT_FALSE(list.Expanded(0));
    addFolder("F", "f");
    list.SetExpanded(1, false);
    EXPECT_EQ(collapses, 0);
    list.SetExpanded(1, true);
    list.SetExpanded(1, true);
    EXPECT_EQ(expands, 1);
}

TEST_F(ListboxTest, ABatchReachesTheViewAsOneInsertionAndOneRemoval) {
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += (i ? "," : "") + std::to_string(i);
    addFolder("Big", many);
    QSignalSpy inserted(&list.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list.Model(), &QAbstractItemModel::rowsRemoved);
    list.SetExpanded(0, true);
    EXPECT_EQ(list.ListCount(), 501);
    ASSERT_EQ(inserted.count(), 1); // just below the folder row
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 500);
    list.SetExpanded(0, false);
    EXPECT_EQ(list.ListCount(), 1);
    EXPECT_EQ(removed.count(), 1);
}

TEST_F(ListboxTest, AFillReachesTheViewInOneInsertionAtTheNextTurnOfTheLoop) {
    QSignalSpy inserted(&list.Model(), &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 1000; ++i)
        list.AddRow("row " + std::to_string(i));
    EXPECT_EQ(list.ListCount(), 1000); // the program sees every row at once
    EXPECT_EQ(list.Cell(999, 0), "row 999");
    EXPECT_EQ(inserted.count(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 999);
    addFolder("F", "x"); // any other change publishes what came before it first
    list.SetExpanded(1000, true);
    EXPECT_EQ(list.Model().rowCount(), 1002);
    EXPECT_EQ(list.Cell(1001, 0), "x");
}

TEST_F(ListboxTest, OutOfRangeRowsReadEmptyAndChangeNothing) {
    list.AddRow("only");
    EXPECT_EQ(list.Cell(-1, 0), "");
    EXPECT_EQ(list.Cell(5, 0), "");
    EXPECT_EQ(list.Cell(0, 7), "");
    EXPECT_FALSE(list.Expanded(-1));
    list.SetExpanded(-1, true);
    list.SetCell(9, 0, "x");
    list.RemoveRow(9);
    list.RemoveRow(-1);
    EXPECT_EQ(column0(), (Rows{"only"}));
}

TEST_F(ListboxTest, RemovingTopRowsAndDeletingAllKeepTheNumbering) {
    addFolder("A", "a1,a2");
    list.AddRow("p");
    addFolder("B", "b1");
    list.SetExpanded(0, true);
    list.SetExpanded(4, true);
    list.RemoveRow(3); // "p"
    EXPECT_EQ(column0(), (Rows{"A", "a1", "a2", "B", "b1"}));
    EXPECT_EQ(list.Cell(4, 1), "B");
    list.RemoveRow(0); // a folder row with its children
    EXPECT_EQ(column0(), (Rows{"B", "b1"}));
    list.DeleteAllRows();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(collapses, 0); // emptying the list is no closing
    addFolder("C", "c1");
    list.SetExpanded(0, true);
    EXPECT_EQ(column0(), (Rows{"C", "c1"}));
}

TEST_F(ListboxTest, TheViewOpensAndClosesRowsThroughTheSameEvents) {
    ListboxView* view = list.View();
    addFolder("A", "a1,a2");
    list.AddRow("p");
    view->expand(list.Model().TopIndex(0));
    EXPECT_EQ(column0(), (Rows{"A", "a1", "a2", "p"}));
    EXPECT_TRUE(list.Expanded(0));
    EXPECT_TRUE(view->isExpanded(list.Model().TopIndex(0)));
    EXPECT_EQ(list.Model().rowCount(), 4);
    list.SetExpanded(0, false);
    EXPECT_FALSE(view->isExpanded(list.Model().TopIndex(0)));
    view->expand(list.Model().TopIndex(0));
    view->collapse(list.Model().TopIndex(0));
    EXPECT_EQ(column0(), (Rows{"A", "p"}));
    EXPECT_EQ(expands, 2);
    EXPECT_EQ(collapses, 2);
}

// The next widget after `widget` that the Tab key reaches, passing over the widget's own parts.
QWidget* NextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && (widget->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    return next;
}

// A view that has shown a large folder row, once the row closed, shows and does what it did before.
TEST_F(ListboxTest, AViewThatShowedALargeFolderRowGoesOnAsBefore) {
    const int many = 40000;
    QWidget window;
    auto* before = new QLineEdit(&window);
    list.Widget()->setParent(&window);
    auto* after = new QPushButton(&window);
    // A window deletes its list's view after the list; this one goes first, so it hands the view back.
    auto handBack = qScopeGuard([&] { list.View()->setParent(nullptr); });
    std::string names;
    for (int i = 0; i < many; ++i)
        names += (i ? "," : "") + std::to_string(i);
    addFolder("Big", names);
    addFolder("Small", "s1,s2");
    for (int i = 0; i < 50; ++i)
        list.AddRow("p" + std::to_string(i));
    ListboxView* view = list.View();
    view->setFocusPolicy(Qt::StrongFocus);
    view->setGeometry(0, 0, 200, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    int doubleClicks = 0;
    list.DoubleClick = [&] { ++doubleClicks; };

    list.SetExpanded(0, true);
    list.SetExpanded(many + 1, true); // "Small"
    list.SetExpanded(0, false);
    list.SetListIndex(3);
    list.SetTopRow(2);
    QCoreApplication::processEvents();
    ASSERT_EQ(column0()[3], "s2");

    EXPECT_EQ(list.View(), view);
    EXPECT_EQ(view->model(), &list.Model());
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_FALSE(view->isExpanded(list.Model().TopIndex(0)));
    EXPECT_TRUE(view->isExpanded(list.Model().TopIndex(1)));
    EXPECT_EQ(list.ListIndex(), 3);
    EXPECT_EQ(view->currentIndex(), list.Model().IndexOfRow(3));
    EXPECT_EQ(list.TopRow(), 2);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), QRect(0, 0, 200, 120));
    EXPECT_EQ(window.focusWidget(), view);
    EXPECT_EQ(NextTabStop(before), view);
    EXPECT_EQ(NextTabStop(view), after);

    // Its keys, its opening and closing and its rows are the list's, as before.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(doubleClicks, 1);
    int expandsBefore = expands;
    view->expand(list.Model().TopIndex(0));
    EXPECT_EQ(expands, expandsBefore + 1);
    EXPECT_EQ(list.ListCount(), many + 2 + 2 + 50);
    EXPECT_EQ(view->indexBelow(list.Model().TopIndex(0)).data().toString(), "0");
}

TEST_F(ListboxTest, SelectionIsAFlatRow) {
    list.View();
    addFolder("A", "a1,a2");
    list.AddRow("p");
    EXPECT_EQ(list.ListIndex(), -1);
    list.SetExpanded(0, true);
    list.SetListIndex(2);
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), "a2");
    list.SetListIndex(3);
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), "p");
    list.SetListIndex(-1);
    EXPECT_EQ(list.ListIndex(), -1);
}

TEST_F(ListboxTest, ColumnCountHidesTheSecondColumnButKeepsIt) {
    addFolder("A", "a1");
    list.SetExpanded(0, true);
    list.SetColumnCount(1);
    EXPECT_EQ(list.ColumnCount(), 1);
    EXPECT_EQ(list.Model().columnCount(), 1);
    EXPECT_EQ(list.Cell(0, 1), "a1");
    list.SetCell(1, 1, "changed");
    EXPECT_EQ(list.Cell(1, 1), "changed");
    EXPECT_TRUE(list.Expanded(0));
}

// A row whose name shows as nothing can be neither selected nor reached; any name that shows can.
// The bytes are judged as the view decodes them, top-level and child rows alike.
TEST_F(ListboxTest, OnlyRowsWhoseNameShowsAreEnabled) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::string> names = {"", bom, "a", bom + "a", bom + bom, "\xFF", std::string(1, '\0')};
    std::string children;
    for (const std::string& name : names) {
        list.AddRow(name);
        children += name + ",";
    }
    children.pop_back();
    addFolder("A", children);
    list.SetExpanded(static_cast<int>(names.size()), true);
    ASSERT_EQ(list.ListCount(), 2 * static_cast<int>(names.size()) + 1);
    for (int row = 0; row < list.ListCount(); ++row) {
        QModelIndex index = list.Model().IndexOfRow(row);
        bool shows = !index.data().toString().isEmpty();
        Qt::ItemFlags flags = list.Model().flags(index);
        EXPECT_EQ(bool(flags & Qt::ItemIsEnabled), shows) << "row " << row;
        EXPECT_EQ(bool(flags & Qt::ItemIsSelectable), shows) << "row " << row;
    }
    EXPECT_FALSE(list.Model().flags(list.Model().IndexOfRow(0)) & Qt::ItemIsEnabled) << "the empty name";
    EXPECT_FALSE(list.Model().flags(list.Model().IndexOfRow(1)) & Qt::ItemIsEnabled)
        << "a lone byte order mark";
    EXPECT_TRUE(list.Model().flags(list.Model().IndexOfRow(4)) & Qt::ItemIsEnabled) << "a second one shows";
}

TEST_F(ListboxTest, AnExceptionInAnEventEndsOnlyThatEvent) {
    list.ExpandRow = [](int) { throw NilObjectException(); };
    addFolder("A", "a1");
    testing::internal::CaptureStderr();
    list.SetExpanded(0, true);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("NilObjectException"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(list.Expanded(0));
}

// The view draws the rows as a tree and opens and closes folder rows itself, through the list's events.
class ListboxViewTest : public ListboxTest {
protected:
    ListboxView* shown() {
        ListboxView* view = list.View();
        view->setGeometry(0, 0, 200, 200);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        return view;
    }
    // A point on the triangle of the folder row `row` (left of its text, in its first indentation step).
    QPoint triangle(ListboxView* view, int row) {
        QRect rect = view->visualRect(list.Model().IndexOfRow(row));
        return {view->indentation() / 2, rect.center().y()};
    }
};

TEST_F(ListboxViewTest, TheTriangleOpensAndClosesAFolderRowAndSelectsNothing) {
    addFolder("A", "a1,a2");
    list.AddRow("p");
    ListboxView* view = shown();
    QRect a = view->visualRect(list.Model().IndexOfRow(0));
    EXPECT_GE(a.left(), view->indentation()) << "the text starts after the triangle";

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, triangle(view, 0));
    EXPECT_EQ(column0(), (Rows{"A", "a1", "a2", "p"}));
    EXPECT_TRUE(view->isExpanded(list.Model().IndexOfRow(0)));
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_GT(view->visualRect(list.Model().IndexOfRow(1)).left(), a.left()) << "child rows are indented";

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, triangle(view, 0));
    EXPECT_EQ(column0(), (Rows{"A", "p"}));
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(expands, 1);
    EXPECT_EQ(collapses, 1);

    // The same place on a row that does not open selects the row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, triangle(view, 1));
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(expands, 1);
}

TEST_F(ListboxViewTest, RightOpensAndLeftClosesTheSelectedFolderRow) {
    addFolder("A", "a1,a2");
    list.AddRow("p");
    ListboxView* view = shown();
    list.SetListIndex(0);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(list.Expanded(0));
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_FALSE(list.Expanded(0));
    EXPECT_EQ(list.ListIndex(), 0);
    list.SetListIndex(1); // "p" opens nothing
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(column0(), (Rows{"A", "p"}));
    EXPECT_EQ(expands, 1);
}

// As in a tree: a selected child row that goes with its folder row's closing leaves the folder row
// selected; a selected row that goes selects the row beside it at its level.
TEST_F(ListboxViewTest, ASelectedRowThatGoesLeavesTheSelectionWhereATreeWould) {
    addFolder("A", "a1,a2");
    list.AddRow("p");
    list.AddRow("q");
    shown();
    list.SetExpanded(0, true);
    list.SetListIndex(2); // a2
    list.SetExpanded(0, false);
    EXPECT_EQ(list.ListIndex(), 0);

    list.SetExpanded(0, true); // A, a1, a2, p, q
    list.SetListIndex(0);
    list.RemoveRow(0); // the folder row with its child rows: the next top-level row
    EXPECT_EQ(column0(), (Rows{"p", "q"}));
    EXPECT_EQ(list.ListIndex(), 0);
    list.SetListIndex(1);
    list.RemoveRow(1); // the last: the one before it
    EXPECT_EQ(list.ListIndex(), 0);
}

TEST_F(ListboxViewTest, ScreenReadersSeeEachRowByItsName) {
    addFolder("A", "a1,a2");
    list.AddRow("p");
    list.SetColumnCount(1); // as a filled list shows
    ListboxView* view = shown();
    list.SetExpanded(0, true);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(access, nullptr);
    ASSERT_EQ(access->childCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < access->childCount(); ++i)
        names.push_back(access->child(i)->text(QAccessible::Name).toStdString());
    EXPECT_EQ(names, (Rows{"A", "a1", "a2", "p"}));
}

} // namespace
} // namespace fw
