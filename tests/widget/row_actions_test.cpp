// The contextual menu of LB1's rows: which items each kind of row offers, what each item does, and
// the menu reached through the view by a right-click and by the keyboard's menu key.
#include "framework/ListboxModel.h"
#include "framework/ListboxView.h"
#include "platform/Native.h"
#include "tests/support/Palette.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

using Items = std::vector<std::string>;
using Action = Window1::RowAction;

// A menu as the user reads it: each item's text, "-" for a separator.
Items Texts(const std::vector<fw::MenuChoice>& choices) {
    Items texts;
    for (const fw::MenuChoice& choice : choices)
        texts.push_back(choice.IsSeparator() ? "-" : choice.text);
    return texts;
}

class RowActionsTest : public ::testing::Test {
protected:
    Window1& open() {
        scripts.file("Tools/a.jsx");
        scripts.folder("Tools/Sub");
        scripts.folder("Empty");
        scripts.file("gone.jsx");
        scripts.file("notes.txt");
        scripts.file("run.scpt");
        fixture.config.file("korvane.pref", "100\n60\n180\n420\n" + scripts.path() + "\n");
        Window1& w = fixture.open();
        w.FolderWatcher1->Changed = nullptr; // the list stays as filled, whatever the test removes
        w.LB1->SetExpanded(rowNamed(w, "Tools"), true);
        fixture.clearJournal();
        return w;
    }
    int rowNamed(Window1& w, const std::string& name) {
        for (int row = 0; row < w.LB1->ListCount(); ++row) {
            if (w.LB1->Cell(row, 0) == name)
                return row;
        }
        return -1;
    }

    PaletteFixture fixture;
    TempDir scripts;
};

TEST_F(RowActionsTest, EachRowOffersWhatFitsIt) {
    Window1& w = open();
    // Empty, gone.jsx, notes.txt, run.scpt, Tools (open: a.jsx, Sub, blank), blank
    ASSERT_EQ(w.LB1->Cell(5, 0), "a.jsx");
    std::filesystem::remove(scripts / "gone.jsx");
    const Items script{"実行",           "ショートカットを設定…", "-", "ファイルマネージャで表示",
                       "エディタで開く", "パスをコピー",          "-", "再読み込み"};
    const Items folder{"ファイルマネージャで表示", "パスをコピー", "-", "再読み込み"};
    struct Case {
        std::string row;
        Items items;
    } cases[] = {
        {"a.jsx", script},
        {"run.scpt", script},
        {"Tools", folder}, // a folder row: nothing to run or edit
        {"Sub", folder},   // a folder inside a listed folder
        {"Empty", folder}, // a folder with nothing in it, shown as a plain row
        {"notes.txt", {"ファイルマネージャで表示", "エディタで開く", "パスをコピー", "-", "再読み込み"}},
        {"gone.jsx",
         {"実行", "ショートカットを設定…", "-", "パスをコピー", "-",
          "再読み込み"}}, // run: reported as a double-click would; a gone script keeps a shortcut
    };
    for (const Case& c : cases) {
        int row = rowNamed(w, c.row);
        ASSERT_GE(row, 0) << c.row;
        EXPECT_EQ(Texts(w.LB1_ConstructContextualMenu(row)), c.items) << c.row;
    }
    for (int row = 0; row < w.LB1->ListCount(); ++row) {
        if (w.LB1->Cell(row, 0).empty()) {
            EXPECT_EQ(Texts(w.LB1_ConstructContextualMenu(row)), Items{}) << "blank row " << row;
        }
    }
    EXPECT_EQ(Texts(w.LB1_ConstructContextualMenu(-1)), Items{"再読み込み"}); // below the rows
    EXPECT_TRUE(fixture.world.journal.empty());
}

TEST_F(RowActionsTest, EachItemActsOnTheRowsFile) {
    Window1& w = open();
    const std::string a = scripts / "Tools/a.jsx";
    struct Case {
        std::string row;
        Action item;
        std::vector<std::string> journal;
    } cases[] = {
        {"a.jsx", Action::Run, {"gojs " + a}},
        {"run.scpt", Action::Run, {"goas " + (scripts / "run.scpt")}},
        {"a.jsx", Action::CopyPath, {"clipboard " + a}},
        {"Tools", Action::CopyPath, {"clipboard " + (scripts / "Tools")}},
        {"a.jsx", Action::ShowInFileManager, {"filemanager " + a}},
        {"Sub", Action::ShowInFileManager, {"filemanager " + (scripts / "Tools/Sub")}},
        {"notes.txt", Action::OpenInEditor, {"editor " + (scripts / "notes.txt")}},
    };
    for (const Case& c : cases) {
        fixture.clearJournal();
        w.LB1_ContextualMenuAction(rowNamed(w, c.row), c.item);
        EXPECT_EQ(fixture.world.journal, c.journal) << c.row << " " << static_cast<int>(c.item);
    }
    // The shortcut item opens the shortcut dialog for the row's script.
    fixture.clearJournal();
    w.LB1_ContextualMenuAction(rowNamed(w, "a.jsx"), Action::SetShortcut);
    EXPECT_EQ(std::count_if(fixture.world.journal.begin(), fixture.world.journal.end(),
                            [](const std::string& line) {
                                return line.rfind("shortcut dialog ショートカットを設定", 0) == 0 &&
                                       line.find("a.jsx") != std::string::npos;
                            }),
              1);
}

TEST_F(RowActionsTest, WithoutAnEditorTheUserIsTold) {
    Window1& w = open();
    fixture.world.editorFound = false;
    w.LB1_ContextualMenuAction(rowNamed(w, "a.jsx"), Action::OpenInEditor);
    EXPECT_EQ(fixture.world.journal,
              (std::vector<std::string>{"editor " + (scripts / "Tools/a.jsx"), "acctivemyapp",
                                        "msgbox テキストエディタが見つかりませんでした。",
                                        "appleevent misc actv ART5"}));
}

TEST_F(RowActionsTest, ReloadReadsTheFolderNowKeepingTheOpenFolderAndSelection) {
    Window1& w = open();
    scripts.file("Tools/0.jsx");
    scripts.file("added.jsx");
    w.LB1->SetListIndex(rowNamed(w, "a.jsx"));
    w.LB1_ContextualMenuAction(rowNamed(w, "notes.txt"), Action::Reload);
    std::vector<std::string> names;
    for (int row = 0; row < w.LB1->ListCount(); ++row)
        names.push_back(w.LB1->Cell(row, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"added.jsx", "Empty", "gone.jsx", "notes.txt", "run.scpt",
                                               "Tools", "0.jsx", "a.jsx", "Sub", "", ""}));
    EXPECT_EQ(w.LB1->ListIndex(), 7);
    EXPECT_TRUE(fixture.world.journal.empty());
}

// Sends the event from inside the application's event loop, as the toolkit delivers it: a nested loop
// (the menu's) runs only inside a running one, for an earlier test's palette ended the loop for good.
void SendFromTheLoop(QObject* receiver, QEvent* event) {
    QTimer::singleShot(0, [receiver, event] {
        QApplication::sendEvent(receiver, event);
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
}

// Picks `item` from the contextual menu once it is up, noting what it offered and whether the
// timers held their ticks meanwhile.
struct MenuPick {
    explicit MenuPick(std::string wanted) : item(std::move(wanted)) {}
    std::string item;
    Items offered;
    bool ticksHeld = false;
    void arm(PaletteFixture& fixture) { poll(fixture, 200); }
    // Waits for the menu on the event loop that runs it.
    void poll(PaletteFixture& fixture, int triesLeft) {
        QTimer::singleShot(10, [this, &fixture, triesLeft] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                if (triesLeft > 0)
                    poll(fixture, triesLeft - 1);
                return;
            }
            ticksHeld = fixture.runtime->ModalOpen();
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                offered.push_back(action->isSeparator() ? "-" : action->text().toStdString());
                if (action->text().toStdString() == item)
                    chosen = action;
            }
            if (chosen != nullptr)
                menu->setActiveAction(chosen);
            QTest::keyClick(menu, chosen != nullptr ? Qt::Key_Return : Qt::Key_Escape);
        });
    }
};

TEST_F(RowActionsTest, ARightClickAndTheMenuKeyOpenTheMenuOfTheirRow) {
    Window1& w = open();
    fw::ListboxView* view = w.LB1->View();
    int row = rowNamed(w, "notes.txt");
    QRect rect = view->visualRect(w.LB1->Model().IndexOfRow(row));

    MenuPick pick{"パスをコピー"};
    pick.arm(fixture);
    QContextMenuEvent click(QContextMenuEvent::Mouse, rect.center(),
                            view->viewport()->mapToGlobal(rect.center()));
    SendFromTheLoop(view->viewport(), &click);
    EXPECT_EQ(pick.offered,
              (Items{"ファイルマネージャで表示", "エディタで開く", "パスをコピー", "-", "再読み込み"}));
    EXPECT_TRUE(pick.ticksHeld);
    EXPECT_EQ(w.LB1->ListIndex(), row); // the click selected its row
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"clipboard " + (scripts / "notes.txt")}));

    fixture.clearJournal();
    w.LB1->SetListIndex(rowNamed(w, "a.jsx"));
    MenuPick key{"実行"};
    key.arm(fixture);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), view->mapToGlobal(QPoint(0, 0)));
    SendFromTheLoop(view, &menuKey);
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"gojs " + (scripts / "Tools/a.jsx")}));

    // A blank row has no menu at all.
    fixture.clearJournal();
    int blank = w.LB1->ListCount() - 1;
    MenuPick none{"再読み込み"};
    none.arm(fixture);
    QRect blankRect = view->visualRect(w.LB1->Model().IndexOfRow(blank));
    QContextMenuEvent onBlank(QContextMenuEvent::Mouse, blankRect.center(),
                              view->viewport()->mapToGlobal(blankRect.center()));
    SendFromTheLoop(view->viewport(), &onBlank);
    QTest::qWait(100);
    EXPECT_TRUE(none.offered.empty());
    EXPECT_TRUE(fixture.world.journal.empty());
}

// パスをコピー copies a name's bytes as they are, never characters standing in for them; a name that
// is not UTF-8 is said to be so, since where it is pasted it may be read as other characters.
TEST_F(RowActionsTest, APathThatIsNotUtf8IsCopiedAsItsBytesAndSaidSo) {
    scripts.file("caf\xe9.jsx"); // a Latin-1 name
    Window1& w = open();
    const std::string path = scripts / "caf\xe9.jsx";
    w.LB1_ContextualMenuAction(rowNamed(w, "caf\xe9.jsx"), Action::CopyPath);
    ASSERT_FALSE(fixture.world.journal.empty());
    EXPECT_TRUE(fixture.world.journal.front() == "clipboard " + path);
    EXPECT_EQ(std::count_if(fixture.world.journal.begin(), fixture.world.journal.end(),
                            [](const std::string& line) { return line.rfind("msgbox ", 0) == 0; }),
              1);

    fixture.clearJournal();
    w.LB1_ContextualMenuAction(rowNamed(w, "notes.txt"), Action::CopyPath);
    EXPECT_EQ(fixture.world.journal, (std::vector<std::string>{"clipboard " + (scripts / "notes.txt")}));

    // The platform's own clipboard holds the bytes, and UTF-8 as the text it is.
    std::unique_ptr<fw::Platform> platform = fw::MakeNativePlatform();
    for (const std::string& bytes :
         {path, std::string("/s/スクリプト.jsx"), std::string("/s/\xff\xfe\x80.js")}) {
        platform->SetClipboardText(bytes);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        QByteArray plain = data->data(QStringLiteral("text/plain"));
        EXPECT_TRUE(std::string(plain.constData(), static_cast<std::size_t>(plain.size())) == bytes);
    }
}

} // namespace
} // namespace korvane::test
