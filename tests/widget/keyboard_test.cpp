// The palette by keyboard and screen reader: Return runs a row, a shortcut presses the folder button,
// blank rows are passed over, cut-off names show in full as tooltips, rows fit their text.
#include "framework/ListboxModel.h"
#include "framework/ListboxView.h"
#include "tests/support/Palette.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

class KeyboardTest : public ::testing::Test {
protected:
    // A palette listing "c.js" and the folder "Tools" (a.jsx, b.scpt) and, when asked, a script whose
    // name is far wider than the palette.
    Window1& open(bool longName = false) {
        scripts.file("Tools/a.jsx");
        scripts.file("Tools/b.scpt");
        scripts.file("c.js");
        if (longName) {
            scripts.file(kLongName);
            scripts.file(std::string("Tools/") + kLongName);
        }
        fixture.config.file("korvane.pref", "100\n60\n150\n200\n" + scripts.path() + "\n");
        Window1& w = fixture.open();
        fixture.clearJournal();
        return w;
    }
    fw::ListboxView* view(Window1& w) { return w.LB1->View(); }
    void press(Window1& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view(w), static_cast<Qt::Key>(key), modifiers);
    }

    static constexpr const char* kLongName = "とても長い名前のスクリプトで一行に収まらない.jsx";
    PaletteFixture fixture;
    TempDir scripts;
};

TEST_F(KeyboardTest, ReturnAndEnterDoWhatADoubleClickDoes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    for (Case c : {Case{Qt::Key_Return, Qt::NoModifier}, Case{Qt::Key_Enter, Qt::KeypadModifier}}) {
        Window1& w = open();
        fixture.clearJournal();
        press(w, c.key, c.modifiers); // nothing selected: nothing happens
        EXPECT_TRUE(fixture.world.journal.empty());

        w.LB1->SetListIndex(0); // c.js
        press(w, c.key, c.modifiers);
        EXPECT_EQ(fixture.world.journal, std::vector<std::string>{"gojs " + scripts / "c.js"});

        w.LB1->SetListIndex(1); // the folder opens, then closes, as by double-clicks
        press(w, c.key, c.modifiers);
        EXPECT_TRUE(w.LB1->Expanded(1));
        EXPECT_EQ(w.LB1->ListCount(), 6);
        press(w, c.key, c.modifiers);
        EXPECT_FALSE(w.LB1->Expanded(1));
        fixture.restart();
    }
}

TEST_F(KeyboardTest, TheShortcutPressesTheFolderButtonThatTakesNoFocus) {
    Window1& w = open();
    QWidget* button = w.BevelButton1->Widget();
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->toolTip().isEmpty());
    w.NativeWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.NativeWindow()));
    QTest::keyClick(w.NativeWindow(), Qt::Key_O, Qt::ControlModifier);
    // The button shows itself pressed for a moment, then acts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.world.journal.size() >= 2; }, 2000));
    EXPECT_EQ(fixture.world.journal[0], "acctivemyapp");
    EXPECT_EQ(fixture.world.journal[1].rfind("dialog スクリプトフォルダ指定", 0), 0u)
        << fixture.world.journal[1];
}

TEST_F(KeyboardTest, TheListHasANameForScreenReaders) {
    Window1& w = open();
    EXPECT_EQ(view(w)->accessibleName(), "スクリプト一覧");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view(w));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), "スクリプト一覧");
}

// A reader landing on a blank row (the end of the list, the end of an opened folder) hears what it
// is rather than an empty cell; the other rows are named by their text.
TEST_F(KeyboardTest, BlankRowsHaveANameForScreenReaders) {
    Window1& w = open();
    w.LB1->SetExpanded(1, true); // c.js, Tools, a.jsx, b.scpt, "", ""
    ASSERT_EQ(w.LB1->ListCount(), 6);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view(w));
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    std::vector<std::string> names;
    for (int row = 0; row < w.LB1->ListCount(); ++row) {
        QAccessibleInterface* cell = table->cellAt(w.LB1->Model().IndexOfRow(row).row(), 0);
        ASSERT_NE(cell, nullptr);
        names.push_back(cell->text(QAccessible::Name).toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"c.js", "Tools", "a.jsx", "b.scpt", "空白行", "空白行"}));
}

TEST_F(KeyboardTest, ArrowKeysPassOverTheBlankRows) {
    Window1& w = open();
    w.LB1->SetListIndex(1);
    w.LB1->SetExpanded(1, true); // c.js, Tools, a.jsx, b.scpt, "", ""
    ASSERT_EQ(w.LB1->ListCount(), 6);
    w.LB1->SetListIndex(3); // b.scpt, the folder's last
    view(w)->setCurrentIndex(w.LB1->Model().IndexOfRow(3));
    press(w, Qt::Key_Down);
    EXPECT_EQ(w.LB1->ListIndex(), 3) << "the blank rows below are not reachable";
    press(w, Qt::Key_End);
    EXPECT_EQ(w.LB1->ListIndex(), 3);
    press(w, Qt::Key_Up);
    EXPECT_EQ(w.LB1->ListIndex(), 2);
}

TEST_F(KeyboardTest, ADoubleClickOnABlankRowDoesNothingToTheRowSelectedBefore) {
    Window1& w = open();
    w.LB1->SetListIndex(0); // c.js
    fw::ListboxView* tree = view(w);
    int blank = w.LB1->ListCount() - 1;
    ASSERT_EQ(w.LB1->Cell(blank, 0), "");
    QPoint at = tree->visualRect(w.LB1->Model().IndexOfRow(blank)).center();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(fixture.world.journal.empty()) << fixture.world.journal.front();
    EXPECT_EQ(w.LB1->ListIndex(), 0);
}

TEST_F(KeyboardTest, ACutOffNameShowsInFullWithItsPathAsATooltip) {
    Window1& w = open(true);
    fw::Listbox& list = *w.LB1;
    int longRow = -1;
    for (int row = 0; row < list.ListCount(); ++row) {
        if (list.Cell(row, 0) == kLongName)
            longRow = row;
    }
    ASSERT_GE(longRow, 0);
    const std::string whole = std::string(kLongName) + "\n" + scripts / kLongName;
    EXPECT_EQ(list.ToolTip(longRow), whole);
    EXPECT_EQ(list.ToolTip(0), "") << "a name that fits has no tooltip";
    EXPECT_EQ(list.ToolTip(list.ListCount() - 1), "") << "nor has the blank row";

    // The view shows it when the pointer rests on the row.
    fw::ListboxView* tree = view(w);
    QRect rect = tree->visualRect(list.Model().IndexOfRow(longRow));
    QHelpEvent event(QEvent::ToolTip, rect.center(), tree->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(tree->viewport(), &event);
    EXPECT_EQ(QToolTip::text().toStdString(), whole);
    QToolTip::hideText();

    int tools = longRow == 1 ? 2 : 1; // the long name sorts before or after "Tools"
    ASSERT_EQ(list.Cell(tools, 0), "Tools");
    list.SetExpanded(tools, true); // a child's path goes through its folder
    ASSERT_EQ(list.Cell(tools + 3, 0), kLongName);
    EXPECT_EQ(list.ToolTip(tools + 3),
              std::string(kLongName) + "\n" + scripts / (std::string("Tools/") + kLongName));
}

TEST_F(KeyboardTest, RowsAreTallEnoughForTheirText) {
    Window1& w = open();
    QFontMetrics metrics(view(w)->font());
    // Accents above capitals and underscores below the baseline stay inside the row.
    int ink = metrics.boundingRect(QStringLiteral("ÄÉ_gjスクリプト")).height();
    EXPECT_GE(view(w)->sizeHintForRow(0), ink);
    EXPECT_GE(view(w)->sizeHintForRow(0), metrics.lineSpacing() + 2);
}

} // namespace
} // namespace korvane::test
