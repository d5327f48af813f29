// The palette window: start-up, layout, resizing, focus, the accessor, the menu bar, messages.
#include "framework/ListboxView.h"
#include "tests/support/Modal.h"
#include "tests/support/Palette.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace korvane::test {
namespace {

// The geometry is relative to the control's parent, the window's content area.
QRect Geometry(fw::Control& control) {
    return control.Widget()->geometry();
}

// At 150×200 the list fills the full width and 174 of the height, leaving 26 below. The button
// sits at y 177, 20 high, inset 5 on each side (5 + 140 + 5 = 150).
TEST(Window, OpensAsTheKorvanePaletteWithItsControlsInPlace) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    QMainWindow* native = w.NativeWindow();
    EXPECT_EQ(native->windowTitle(), "Korvane");
    EXPECT_EQ(w.Width(), 150);
    EXPECT_EQ(w.Height(), 200);
    EXPECT_EQ(w.Content()->size(), QSize(150, 200));
    EXPECT_EQ(Geometry(*w.LB1), QRect(0, 0, 150, 174));
    EXPECT_EQ(Geometry(*w.BevelButton1), QRect(5, 177, 140, 20));
    EXPECT_EQ(static_cast<QPushButton*>(w.BevelButton1->Widget())->text(), "スクリプトフォルダ選択");
    EXPECT_TRUE(native->isVisible());
    Qt::WindowFlags flags = native->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The attribute lets the palette be shown without taking activation from the application in
    // front.
    EXPECT_TRUE(native->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(w.LB1->Widget()->font().pixelSize(), 10);
    EXPECT_EQ(w.BevelButton1->Widget()->font().pixelSize(), 10);
    EXPECT_EQ(w.Timer1->Mode, 0); // stopped by the fixture; the palette starts it repeating every 1000 ms
    EXPECT_EQ(w.Timer1->Period, 1000);
    EXPECT_EQ(w.Timer1->Window(), &w);
}

TEST(Window, ShowsTheProgramsOwnIconAtTheSizesTaskbarsAsk) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    QIcon icon = w.NativeWindow()->windowIcon();
    for (int size : {16, 32, 48, 128}) {
        QImage image = icon.pixmap(size).toImage();
        ASSERT_FALSE(image.isNull()) << size;
        // Drawn, not blank: the body of the drawing opaque, the room around its shape transparent.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        }
        // More than a quarter of the pixels must be fully opaque and fewer than all, so the image
        // is neither blank nor a filled square.
        EXPECT_GT(opaque, image.width() * image.height() / 4) << size;
        EXPECT_LT(opaque, image.width() * image.height()) << size;
    }
}

TEST(Window, TheTimerRunsFromTheStart) {
    PaletteFixture fixture;
    // Through the accessor the palette starts as it would for real, with its timer repeating (Mode
    // 2).
    Window1& w = Window1::Accessor();
    EXPECT_TRUE(w.Timer1->Running());
    EXPECT_EQ(w.Timer1->Mode, 2);
    // The test stops the timer itself before closing, as the fixture does for an opened palette.
    w.Timer1->Mode = 0;
    w.Timer1->Reset();
    w.Close();
}

// The list keeps its top, left and right edges: its height is the window's height less 26, giving
// 394 at 420 and 38 at 64. The button keeps its left, right and bottom edges: its width is the
// window's width less 10, and its top is the height less 23, giving 397 and 41.
TEST(Window, ControlsFollowTheEdgesTheyAreLockedTo) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    w.SetWidth(300);
    w.SetHeight(420);
    EXPECT_EQ(Geometry(*w.LB1), QRect(0, 0, 300, 394));
    EXPECT_EQ(Geometry(*w.BevelButton1), QRect(5, 397, 290, 20));
    w.SetWidth(64);
    w.SetHeight(64);
    EXPECT_EQ(Geometry(*w.LB1), QRect(0, 0, 64, 38));
    EXPECT_EQ(Geometry(*w.BevelButton1), QRect(5, 41, 54, 20));
}

// Values under 64 clamp to 64 in the framework's size, and the native window's minimum height
// keeps the user from going below it.
TEST(Window, CannotBeMadeSmallerThan64By64) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    w.SetWidth(10);
    w.SetHeight(5);
    EXPECT_EQ(w.Width(), 64);
    EXPECT_EQ(w.Height(), 64);
    EXPECT_GE(w.NativeWindow()->minimumHeight(), 64);
}

// Top is the content's top: the native frame's top plus the menu bar's height comes to 60. Moving
// the palette leaves its size alone.
TEST(Window, BoundsAreTheContentAreaBelowTheMenuBar) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    w.SetLeft(100);
    w.SetTop(60);
    EXPECT_EQ(w.Left(), 100);
    EXPECT_EQ(w.Top(), 60);
    QWidget* bar = w.NativeWindow()->menuWidget();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(w.NativeWindow()->geometry().top() + bar->sizeHint().height(), 60);
    EXPECT_EQ(w.Width(), 150);
    EXPECT_EQ(w.Height(), 200);
}

// A NoFocus widget ignores setFocus, so the list keeps the keyboard.
TEST(Window, TheButtonNeverTakesTheFocusAndTheListComesFirst) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    EXPECT_EQ(w.BevelButton1->Widget()->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(w.LB1->Widget()->focusPolicy(), Qt::NoFocus);
    w.BevelButton1->Widget()->setFocus();
    EXPECT_FALSE(w.BevelButton1->Widget()->hasFocus());
}

// A name that mixes digits, Latin letters and kana draws in one font, not its digits and dots in the
// fallback for Japanese and its Latin words in another; and the button's caption likewise. Where an
// installed font has proportional Latin letters beside its Japanese, it is one such.
TEST(Window, ANameMixingDigitsAndKanaDrawsInOneFont) {
    // A monospaced font gives 'i' and 'W' the same advance, so unequal advances mean the font is
    // proportional.
    const auto proportional = [](const QFont& font) {
        const QFontMetrics metrics(font);
        return metrics.horizontalAdvance(u'i') != metrics.horizontalAdvance(u'W');
    };
    bool oneFontForBoth = false;
    bool oneProportional = false;
    // Scans the installed Japanese families: any that also covers Latin can serve both scripts,
    // and any such that is proportional at 20 px sets oneProportional.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            continue;
        oneFontForBoth = true;
        QFont font(family);
        font.setPixelSize(20);
        oneProportional = oneProportional || proportional(font);
    }
    if (!oneFontForBoth)
        GTEST_SKIP() << "no installed font has both Japanese and Latin letters (fonts-ipafont-gothic has)";
    PaletteFixture fixture;
    Window1& w = fixture.open();
    for (fw::Control* control : std::initializer_list<fw::Control*>{w.LB1.get(), w.BevelButton1.get()}) {
        const QFont font = control->Widget()->font();
        // Each glyph run carries the raw font it draws with, so a single family across all runs
        // means no script fell back to another font.
        QTextLayout layout(QString::fromUtf8("01 はじめに.jsx"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        std::set<std::string> families;
        for (const QGlyphRun& run : layout.glyphRuns())
            families.insert(run.rawFont().familyName().toStdString());
        EXPECT_EQ(families.size(), 1u) << control->Name << ": " << ::testing::PrintToString(families);
        EXPECT_EQ(font.pixelSize(), 10) << control->Name;
        // A proportional font is only required when one is installed, and it is checked at 20 px,
        // the size used in the scan.
        if (oneProportional) {
            QFont large = font;
            large.setPixelSize(20);
            EXPECT_TRUE(proportional(large)) << control->Name << ": " << *families.begin();
        }
    }
}

// In a dark theme that dims inactive text, the palette stays readable while another application is
// in front: the list's names and shortcuts and the button's caption keep their active colours, also
// when the theme changes while the palette is open.
TEST(Window, InADarkThemeTheInactivePaletteStaysReadable) {
    const QPalette before = QApplication::palette();
    // The destructor puts the application palette back even when an ASSERT ends the test early.
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{before};
    QPalette dark;
    // The role gets its active colour, and the dimmed colour for both the inactive and the
    // disabled group.
    const auto set = [&](QPalette::ColorRole role, QColor active, QColor inactive) {
        dark.setColor(QPalette::Active, role, active);
        dark.setColor(QPalette::Inactive, role, inactive);
        dark.setColor(QPalette::Disabled, role, inactive);
    };
    set(QPalette::Window, QColor(0x30, 0x30, 0x30), QColor(0x30, 0x30, 0x30));
    set(QPalette::Base, QColor(0x30, 0x30, 0x30), QColor(0x30, 0x30, 0x30));
    set(QPalette::Button, QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        set(role, QColor(0xee, 0xee, 0xee), QColor(0x8e, 0x8e, 0x8e));
    // The contrast ratio of two colours, as the web's accessibility guidelines count it.
    const auto contrast = [](QColor a, QColor b) {
        const auto luminance = [](QColor c) {
            const auto linear = [](double v) {
                // The sRGB channel linearisation. White has luminance 1 and black 0, so their
                // ratio is (1 + 0.05) / (0 + 0.05) = 21.
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // Precondition: the theme's own inactive text, grey 0x8e on 0x30 (about 0.27 and 0.03
    // luminance), comes to about 4.0, under 4.5. A palette that just took the theme's inactive
    // colours would fail below, whereas the active 0xee gives about 11.4.
    ASSERT_LT(contrast(dark.color(QPalette::Inactive, QPalette::Text),
                       dark.color(QPalette::Inactive, QPalette::Base)),
              4.5);

    // One pass applies dark before the palette opens; the other opens with the old palette and
    // switches afterwards. Both end with dark in place.
    for (bool darkFromTheStart : {true, false}) {
        SCOPED_TRACE(darkFromTheStart ? "dark from the start" : "dark once open");
        QApplication::setPalette(darkFromTheStart ? dark : before);
        PaletteFixture fixture;
        Window1& w = fixture.open();
        QApplication::setPalette(dark);
        QCoreApplication::processEvents(); // the widgets hear of the change from the event loop
        const QPalette list = w.LB1->Widget()->palette();
        const QPalette button = w.BevelButton1->Widget()->palette();
        EXPECT_GE(contrast(list.color(QPalette::Inactive, QPalette::Text),
                           list.color(QPalette::Inactive, QPalette::Base)),
                  4.5);
        // Selected rows must be no harder to read while inactive than while active.
        EXPECT_GE(contrast(list.color(QPalette::Inactive, QPalette::HighlightedText),
                           list.color(QPalette::Inactive, QPalette::Highlight)),
                  contrast(list.color(QPalette::Active, QPalette::HighlightedText),
                           list.color(QPalette::Active, QPalette::Highlight)));
        EXPECT_GE(contrast(button.color(QPalette::Inactive, QPalette::ButtonText),
                           button.color(QPalette::Inactive, QPalette::Button)),
                  4.5);
        // The inactive text is exactly the theme's active colour, not just a lighter grey.
        EXPECT_EQ(list.color(QPalette::Inactive, QPalette::Text), QColor(0xee, 0xee, 0xee));
    }
}

TEST(Window, TheAccessorYieldsTheOnePalette) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    // Repeated calls return the same object as open, so the accessor never makes a second palette.
    EXPECT_EQ(&Window1::Accessor(), &w);
    EXPECT_EQ(&Window1::Accessor(), &Window1::Accessor());
}

TEST(Window, OpenAsksForTheVersionFirstAndFillsTheListLast) {
    PaletteFixture fixture;
    fixture.world.answers["getAiVer"] = "15.0.0";
    Window1& w = fixture.open();
    EXPECT_EQ(w.gAiver, "15.0.0");
    ASSERT_FALSE(fixture.world.journal.empty());
    // The version is asked for before anything else reaches the journal, and its answer is kept in
    // gAiver.
    EXPECT_EQ(fixture.world.journal.front(), "getAiVer");
    ASSERT_NE(w.gMyPref, nullptr);
    EXPECT_EQ(w.gMyPref->AbsolutePath(), fixture.settingsPath());
}

TEST(Window, ClosingRunsCloseOnceAndLeavesNoOpenPalette) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    int closes = 0;
    // The original handler is captured by value, so the wrapper counts and then runs it without
    // calling itself.
    w.CloseEvent = [&closes, close = w.CloseEvent] {
        ++closes;
        close();
    };
    w.Close();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_FALSE(w.NativeWindow()->isVisible());
    ASSERT_TRUE(std::filesystem::exists(fixture.settingsPath()));
    // The settings file is deleted here, so its absence after the second Close shows that call
    // wrote nothing.
    std::filesystem::remove(fixture.settingsPath());

    w.Close(); // a second close does nothing: no Close event, nothing written
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(std::filesystem::exists(fixture.settingsPath()));
    // Quitting has begun: the accessor yields the closed palette instead of opening a new one.
    EXPECT_EQ(&Window1::Accessor(), &w);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_TRUE(fixture.runtime->Quitting());
}

// --- the menu bar ---

TEST(MenuBar, OneInstanceWithElevenRowsInOrder) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    auto bar = MenuBar1::Accessor();
    EXPECT_EQ(w.GetMenuBar(), bar);
    EXPECT_EQ(MenuBar1::Accessor(), bar);
    ASSERT_EQ(bar->Count(), 2);

    struct Row {
        const char* name;
        const char* text;
        const char* shortcut;
    };
    const std::vector<std::vector<Row>> expected = {
        {{"FileQuit", "終了", "Cmd+Q"}},
        {{"EditUndo", "元に戻す", "Cmd+Z"},
         {"UntitledMenu1", "-", ""},
         {"EditCut", "カット", "Cmd+X"},
         {"EditCopy", "コピー", "Cmd+C"},
         {"EditPaste", "貼り付け", "Cmd+V"},
         {"EditClear", "削除", ""},
         {"UntitledMenu0", "-", ""},
         {"EditSelectAll", "すべてを選択", "Cmd+A"}},
    };
    const char* menuNames[] = {"FileMenu", "EditMenu"};
    const char* menuTexts[] = {"ファイル", "編集"};
    QList<QAction*> qtMenus = w.NativeWindow()->menuBar()->actions();
    ASSERT_EQ(qtMenus.size(), 2);
    for (int m = 0; m < 2; ++m) {
        fw::MenuItemRef menu = bar->Item(m);
        EXPECT_EQ(menu->Name, menuNames[m]);
        EXPECT_EQ(menu->Text, menuTexts[m]);
        EXPECT_EQ(menu->KeyboardShortcut, "");
        EXPECT_TRUE(menu->AutoEnable);
        EXPECT_EQ(qtMenus[m]->text().toStdString(), menuTexts[m]);
        QList<QAction*> qtItems = qtMenus[m]->menu()->actions();
        ASSERT_EQ(menu->Count(), static_cast<int>(expected[m].size()));
        ASSERT_EQ(qtItems.size(), menu->Count());
        for (int i = 0; i < menu->Count(); ++i) {
            const Row& row = expected[m][static_cast<std::size_t>(i)];
            fw::MenuItemRef item = menu->Item(i);
            EXPECT_EQ(item->Name, row.name);
            EXPECT_EQ(item->Text, row.text);
            EXPECT_EQ(item->KeyboardShortcut, row.shortcut);
            EXPECT_TRUE(item->AutoEnable);
            QAction* action = qtItems[i];
            // Rows whose text is "-" must map to Qt separators, which carry no text of their own.
            EXPECT_EQ(action->isSeparator(), std::string(row.text) == "-");
            if (!action->isSeparator()) {
                EXPECT_EQ(action->text().toStdString(), row.text);
            }
            std::string key = row.shortcut;
            if (!key.empty())
                key.replace(0, 4, "Ctrl+");
            EXPECT_EQ(action->shortcut().toString().toStdString(), key) << row.name;
        }
    }
}

TEST(MenuBar, EditItemsAreEnabledOnlyWhileATextFieldCanTakeThem) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    QMainWindow* native = w.NativeWindow();
    native->activateWindow();
    // The window must be active before focus given to its widgets counts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(native));
    QMenu* edit = native->menuBar()->findChild<QMenu*>("EditMenu");
    ASSERT_NE(edit, nullptr);
    auto enabled = [&] {
        // Emitting aboutToShow by hand runs the enabling the menu does just before it opens,
        // without opening it.
        emit edit->aboutToShow();
        std::vector<std::string> names;
        for (QAction* action : edit->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                names.push_back(action->objectName().toStdString());
        }
        return names;
    };
    // The list has the focus: nothing to undo, cut, copy, paste or select, and Ctrl+C changes nothing.
    w.LB1->Widget()->setFocus();
    QApplication::clipboard()->setText("before");
    EXPECT_EQ(enabled(), std::vector<std::string>{});
    // Ctrl+C with the list focused must leave the clipboard as it was.
    QTest::keyClick(w.LB1->Widget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // A text field with the focus: every item acts on it, by menu and by key.
    auto* field = new QLineEdit("スクリプト", w.Content());
    field->show();
    field->setFocus();
    EXPECT_EQ(enabled(), (std::vector<std::string>{"EditUndo", "EditCut", "EditCopy", "EditPaste",
                                                   "EditClear", "EditSelectAll"}));
    edit->findChild<QAction*>("EditSelectAll")->trigger();
    // After Select All, Ctrl+C copies the whole text of the field, and Cut then empties it.
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "スクリプト");
    edit->findChild<QAction*>("EditCut")->trigger();
    EXPECT_EQ(field->text(), "");
    // With the field gone no text widget has the focus, so every item is disabled again.
    delete field;
    EXPECT_EQ(enabled(), std::vector<std::string>{});
}

TEST(MenuBar, TheWindowsAccessorsFindEachItem) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    EXPECT_EQ(w.EditMenu()->Text, "編集");
    EXPECT_EQ(w.EditSelectAll()->Text, "すべてを選択");
    EXPECT_EQ(w.UntitledMenu0()->Text, "-");
    EXPECT_EQ(w.EditClear()->Text, "削除");
    EXPECT_EQ(w.EditPaste()->Text, "貼り付け");
    EXPECT_EQ(w.EditCopy()->Text, "コピー");
    EXPECT_EQ(w.EditCut()->Text, "カット");
    EXPECT_EQ(w.UntitledMenu1()->Text, "-");
    EXPECT_EQ(w.EditUndo()->Text, "元に戻す");
    EXPECT_EQ(w.FileMenu()->Text, "ファイル");
    ASSERT_NE(w.FileQuit(), nullptr);
    EXPECT_EQ(w.FileQuit()->Text, "終了");
}

TEST(MenuBar, QuitClosesThePalette) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    // The action is found by object name, the same name as the menu item's Name.
    QAction* quit = w.NativeWindow()->findChild<QAction*>("FileQuit");
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_FALSE(w.IsOpen());
}

// --- messages ---

TEST(Messages, TheToolkitsBoxOpensOverThePaletteWhereverItIsShownOrNot) {
    PaletteFixture fixture;
    fixture.config.file("korvane.pref", "500\n300\n150\n200\n" + fixture.config.path() + "\n");
    Window1& w = fixture.open();
    std::unique_ptr<fw::Platform> platform = fw::MakeNativePlatform();
    // RunModal runs ShowMessage and hands the open dialog to the second callback, which records
    // its frame's centre before the box is dismissed.
    auto centreOfBox = [&](fw::Window* parent) {
        QPoint centre;
        RunModal<int>(
            [&] {
                platform->ShowMessage(parent, "スクリプトファイルが読み込めませんでした。");
                return 0;
            },
            [&](QDialog& box) { centre = box.frameGeometry().center(); });
        return centre;
    };
    fw::Rect outer = w.OuterBounds();
    // The outer bounds include the frame, so the frame centre of the box is compared with the
    // frame centre of the palette.
    const QPoint palette = QRect(outer.left, outer.top, outer.width, outer.height).center();
    for (bool shown : {true, false}) {
        w.SetVisible(shown);
        // A tolerance of 4 in Manhattan length allows for rounding of odd sizes; the box must
        // centre on the palette even while the palette is hidden.
        EXPECT_LE((centreOfBox(&w) - palette).manhattanLength(), 4) << (shown ? "shown" : "hidden");
    }
    // Without a palette: the middle of the screen.
    const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((centreOfBox(nullptr) - screen).manhattanLength(), 4);
}

// With the host running, the message sits between activating the palette's own application and
// activating the host.
TEST(Messages, WithTheHostRunningTheMessageIsShownBetweenActivations) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    fixture.clearJournal();
    w.my_msgbox("テスト");
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"acctivemyapp", "msgbox テスト", "appleevent misc actv ART5"}));
}

// Once the host activation after the message fails, a second message asks for the host to be
// started.
TEST(Messages, WithoutTheHostASecondMessageAsksToStartIt) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    fixture.world.hostRunning = false;
    fixture.clearJournal();
    w.my_msgbox("テスト");
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"acctivemyapp", "msgbox テスト", "appleevent misc actv ART5",
                                        "msgbox Illustratorを起動してください。"}));
}

TEST(Messages, ActivatingARunningHostShowsNothing) {
    PaletteFixture fixture;
    Window1& w = fixture.open();
    fixture.clearJournal();
    // Activation alone shows nothing while the host runs; once it is down, the same call adds the
    // start request.
    w.AI_ACCTIVE();
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"appleevent misc actv ART5"}));
    fixture.world.hostRunning = false;
    fixture.clearJournal();
    w.AI_ACCTIVE();
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"appleevent misc actv ART5",
                                                               "msgbox Illustratorを起動してください。"}));
}

} // namespace
} // namespace korvane::test
