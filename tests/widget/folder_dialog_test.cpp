// The toolkit's folder dialog of the platform, driven as a user would: what it shows, and what it
// answers when the user chooses a folder or leaves.
#include "palette/Messages.h"
#include "tests/support/Modal.h"
#include "tests/support/Palette.h"

#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace korvane::test {
namespace {

// The prompt is shared by the request and by the check of what the dialog shows.
const std::string kPrompt = "スクリプトが入っているフォルダを選択してください。";

class NativeFolderDialog : public ::testing::Test {
protected:
    // Opens the platform's folder dialog with the test's request. While ChooseFolder runs, the
    // user steps act on the dialog that RunModal hands back; the answer is what ChooseFolder
    // returns. If the dialog holds no file dialog, the assertion returns before any user step
    // runs.
    fw::FolderItemRef run(fw::Window* parent, std::function<void(QDialog&, QFileDialog&)> user) {
        fw::SelectFolderDialog request;
        request.Title = "スクリプトフォルダ選択";
        request.ActionButtonCaption = "選択";
        request.PromptText = kPrompt;
        // The dialog opens in the root of the temporary folder, where each test creates its
        // folders.
        request.InitialDirectory = fw::GetFolderItem(folders.path());
        request.DialogWords = messages::FolderDialogWords();
        // A fresh native platform is made for each call.
        std::unique_ptr<fw::Platform> platform = fw::MakeNativePlatform();
        return RunModal<fw::FolderItemRef>([&] { return platform->ChooseFolder(parent, request); },
                                           [&](QDialog& dialog) {
                                               auto* files = dialog.findChild<QFileDialog*>();
                                               ASSERT_NE(files, nullptr);
                                               user(dialog, *files);
                                           });
    }
    // The button of the file dialog that shows `caption`, as the user finds it.
    static QPushButton* Button(QFileDialog& files, const QString& caption) {
        for (QPushButton* button : files.findChildren<QPushButton*>()) {
            if (button->text() == caption)
                return button;
        }
        return nullptr;
    }

    // Temporary root given as the initial directory; folder() creates a folder inside it and
    // returns that folder's path.
    TempDir folders;
};

TEST_F(NativeFolderDialog, ShowsTheTitlePromptAndCaptionOverItsParentInTheInitialFolder) {
    PaletteFixture fixture;
    Window1& palette = fixture.open();
    folders.folder("スクリプト");
    run(&palette, [&](QDialog& dialog, QFileDialog& files) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "スクリプトフォルダ選択");
        EXPECT_EQ(dialog.parentWidget(), palette.NativeWindow());
        EXPECT_TRUE(dialog.isModal());
        // The dialog is modal and kept on top of other windows.
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(files.directory().absolutePath().toStdString(), folders.path());
        EXPECT_NE(Button(files, "選択"), nullptr);

        auto* prompt = dialog.findChild<QLabel*>("prompt");
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->text().toStdString(), kPrompt);
        EXPECT_TRUE(prompt->isVisible());
        // Whole, and above the folders rather than over them.
        EXPECT_GE(prompt->height(), prompt->heightForWidth(prompt->width()));
        EXPECT_LE(prompt->geometry().bottom(), files.geometry().top());
    });
}

// Every text the dialog shows is checked, and those with any Latin letter are collected. This way
// a failure lists all of them at once.
TEST_F(NativeFolderDialog, EveryTextItShowsIsJapanese) {
    PaletteFixture fixture;
    Window1& palette = fixture.open();
    folders.folder("スクリプト");
    const QRegularExpression latin("[A-Za-z]");
    std::vector<std::string> english;
    auto check = [&](const QString& text) {
        if (text.contains(latin))
            english.push_back(text.toStdString());
    };
    run(&palette, [&](QDialog&, QFileDialog& files) {
        for (auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                           QFileDialog::Accept, QFileDialog::Reject})
            check(files.labelText(label));
        auto* view = files.findChild<QTreeView*>();
        ASSERT_NE(view, nullptr);
        QAbstractItemModel* model = view->model();
        // Rows of the folder list can arrive after the dialog shows, so the checks wait until the
        // initial folder has at least one row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; }));
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
            check(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        // The folder's row: its name, then its size (empty), type and date.
        for (int column = 1; column < model->columnCount(view->rootIndex()); ++column) {
            QString text = model->index(0, column, view->rootIndex()).data().toString();
            if (column == 2) {
                EXPECT_EQ(text.toStdString(), "フォルダ");
            }
            check(text);
        }
    });
    EXPECT_EQ(english, std::vector<std::string>{});
}

// A nil answer is compared as an empty string.
TEST_F(NativeFolderDialog, AnswersTheChosenFolderAndNilWhenTheUserLeaves) {
    const std::string chosen = folders.folder("スクリプト");
    struct Case {
        const char* what;
        std::function<void(QDialog&, QFileDialog&)> user;
        std::string answer; // empty: nil
    };
    // Each user first points at the folder, so that leaving cannot answer it by accident.
    const Case cases[] = {
        {"the accept button",
         [&](QDialog&, QFileDialog& files) {
             files.selectFile(QString::fromStdString(chosen));
             QPushButton* accept = Button(files, "選択");
             ASSERT_NE(accept, nullptr);
             accept->click();
         },
         chosen},
        {"Escape",
         [&](QDialog& dialog, QFileDialog& files) {
             files.selectFile(QString::fromStdString(chosen));
             // Escape goes to the focused widget, or to the file dialog when nothing has focus.
             QTest::keyClick(dialog.focusWidget() != nullptr ? dialog.focusWidget() : &files, Qt::Key_Escape);
             EXPECT_FALSE(dialog.isVisible());
         },
         ""},
        {"the window's close button",
         [&](QDialog& dialog, QFileDialog& files) {
             files.selectFile(QString::fromStdString(chosen));
             dialog.close();
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No parent window is given, so no palette has to be open.
        fw::FolderItemRef answer = run(nullptr, c.user);
        EXPECT_EQ(answer ? answer->AbsolutePath() : std::string(), c.answer);
    }
}

} // namespace
} // namespace korvane::test
