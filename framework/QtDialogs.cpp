// The toolkit's widget dialogs: the message box, the folder dialog and the shortcut dialog.
#include "framework/QtDialogs.h"

#include "framework/FolderItem.h"
#include "framework/Platform.h"
#include "framework/Runtime.h"
#include "framework/Window.h"

#include <QByteArray>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>

namespace fw::qtdialogs {
namespace {

QWidget* ParentWidget(Window* parent) {
    return parent != nullptr ? parent->NativeWindow() : nullptr;
}

QString QtText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The toolkit's key-sequence editor, recording one combination: the last one pressed replaces what
// was there, and recording ends with it (the editor would wait a second for up to three more).
class CombinationEdit : public QKeySequenceEdit {
public:
    using QKeySequenceEdit::QKeySequenceEdit;
    std::function<void()> recorded;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Escape on its own leaves the dialog, as it does in every dialog.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->ignore();
            return;
        }
        QKeySequenceEdit::keyPressEvent(event);
        QKeySequence sequence = keySequence();
        if (sequence.isEmpty())
            return; // modifiers only, so far
        setKeySequence(QKeySequence(sequence[sequence.count() - 1]));
        if (recorded)
            recorded();
    }
};

// The folder dialog's list in the words it is given where the toolkit's translation leaves it in the
// system's language: the column headings, a folder's type, and the dates with their month names.
class FolderListInWords : public QIdentityProxyModel {
public:
    FolderListInWords(const SelectFolderDialog::Words& words, QObject* parent)
        : QIdentityProxyModel(parent), m_words(words) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(m_words.headings.size()) &&
            !m_words.headings[static_cast<std::size_t>(section)].empty())
            return QtText(m_words.headings[static_cast<std::size_t>(section)]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kTypeColumn && files->isDir(source) && !m_words.folderType.empty())
            return QtText(m_words.folderType);
        if (index.column() == kDateColumn)
            return QLocale(QLocale::Japanese, QLocale::Japan)
                .toString(files->lastModified(source), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kTypeColumn = 2; // QFileSystemModel's columns: name, size, type, date
    static constexpr int kDateColumn = 3;
    SelectFolderDialog::Words m_words;
};

constexpr int kRemoved = 2; // the shortcut dialog's result for the remove button

// Puts `dialog` over the middle of `parent` where the parent is, shown or hidden, or in the middle of
// the primary screen when there is no parent or it lies on no screen; wholly on that screen either way.
// Left to itself the toolkit places a dialog over a hidden or not yet shown parent at the screen's
// top-left corner on some window managers.
void PlaceOver(QWidget& dialog, Window* parent) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QPoint center = screen->availableGeometry().center();
    if (parent != nullptr) {
        Rect outer = parent->OuterBounds();
        QRect bounds(outer.left, outer.top, outer.width, outer.height);
        if (QScreen* under = QGuiApplication::screenAt(bounds.center())) {
            screen = under;
            center = bounds.center();
        }
    }
    dialog.ensurePolished();
    if (dialog.layout() != nullptr)
        dialog.layout()->activate();
    QRect placed(QPoint(), dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint());
    placed.moveCenter(center);
    const QRect area = screen->availableGeometry();
    placed.moveLeft(
        std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width())));
    placed.moveTop(
        std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height())));
    dialog.move(placed.topLeft());
}

} // namespace

void ShowMessage(Window* parent, const std::string& text) {
    QMessageBox box(ParentWidget(parent));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setIcon(QMessageBox::NoIcon);
    box.setText(QtText(text));
    box.setStandardButtons(QMessageBox::Ok);
    PlaceOver(box, parent);
    box.exec();
}

std::function<void()> ShowAside(Window* parent, const std::string& text,
                                const std::vector<std::string>& captions, std::function<void(int)> chosen) {
    auto* box = new QMessageBox(ParentWidget(parent));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(QtText(text));
    std::vector<QAbstractButton*> buttons;
    for (const std::string& caption : captions)
        buttons.push_back(box->addButton(QtText(caption), QMessageBox::AcceptRole));
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [buttons, chosen = std::move(chosen)](QAbstractButton* pressed) {
                         auto found = std::find(buttons.begin(), buttons.end(), pressed);
                         if (found != buttons.end() && chosen)
                             Dispatch("a choice aside",
                                      [&] { chosen(static_cast<int>(found - buttons.begin())); });
                     });
    if (!buttons.empty())
        box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    PlaceOver(*box, parent);
    box->show();
    QPointer<QMessageBox> shown(box);
    return [shown] {
        if (shown) {
            shown->disconnect();
            shown->close();
        }
    };
}

std::shared_ptr<FolderItem> ChooseFolder(Window* parent, const SelectFolderDialog& request) {
    // A dialog of our own holding the prompt and, below it, the toolkit's file dialog as a plain
    // widget: the file dialog's layout is its own business and changes from one Qt release to the next.
    QDialog dialog(ParentWidget(parent));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle(QtText(request.Title));
    auto* folders = new QFileDialog(&dialog);
    folders->setWindowFlags(Qt::Widget);
    // The desktop's own dialogs (through portals) can neither be kept above the host and the palette
    // nor be held inside another window.
    folders->setOption(QFileDialog::DontUseNativeDialog);
    folders->setFileMode(QFileDialog::Directory);
    folders->setOption(QFileDialog::ShowDirsOnly);
    if (request.InitialDirectory) {
        const std::string path = request.InitialDirectory->AbsolutePath();
        folders->setDirectory(
            QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
    }
    if (!request.ActionButtonCaption.empty())
        folders->setLabelText(QFileDialog::Accept, QtText(request.ActionButtonCaption));
    const SelectFolderDialog::Words& words = request.DialogWords;
    const std::pair<QFileDialog::DialogLabel, const std::string&> labels[] = {
        {QFileDialog::LookIn, words.lookIn},
        {QFileDialog::FileName, words.fileName},
        {QFileDialog::FileType, words.fileType},
        {QFileDialog::Reject, words.cancel},
    };
    for (const auto& [label, text] : labels) {
        if (!text.empty())
            folders->setLabelText(label, QtText(text));
    }
    folders->setProxyModel(new FolderListInWords(words, folders));

    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!request.PromptText.empty()) {
        auto* prompt = new QLabel(QtText(request.PromptText), &dialog);
        prompt->setObjectName(QStringLiteral("prompt"));
        prompt->setWordWrap(true);
        // Inset as the file dialog insets what it holds, so that the prompt lines up with it.
        const QStyle* style = folders->style();
        prompt->setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, folders),
                                   style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, folders),
                                   style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, folders), 0);
        layout->addWidget(prompt);
    }
    layout->addWidget(folders);
    // The file dialog's own buttons (and Return, Escape) end it; its answer is the outer dialog's.
    QObject::connect(folders, &QDialog::finished, &dialog, &QDialog::done);
    dialog.resize(720, 460);
    PlaceOver(dialog, parent);

    if (dialog.exec() != QDialog::Accepted || folders->selectedFiles().isEmpty())
        return nullptr;
    QByteArray path = QFile::encodeName(folders->selectedFiles().first());
    return GetFolderItem(std::string(path.constData(), static_cast<std::size_t>(path.size())));
}

ShortcutDialog::Result EditShortcut(Window* parent, const ShortcutDialog& request) {
    QDialog dialog(ParentWidget(parent));
    // A plain dialog: a title and a close button, nothing to minimise or maximise.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    dialog.setWindowTitle(QtText(request.Title));
    auto* layout = new QVBoxLayout(&dialog);
    // The dialog takes the size its texts need, and again when the line below the keys comes or goes:
    // a wrapped label in a dialog of any other height is cut off at the top and bottom.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* prompt = new QLabel(QtText(request.PromptText), &dialog);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* editor = new CombinationEdit(
        QKeySequence::fromString(QtText(request.Keys), QKeySequence::PortableText), &dialog);
    editor->setObjectName(QStringLiteral("keys"));
    prompt->setBuddy(editor);
    layout->addWidget(editor);
    auto* conflict = new QLabel(&dialog);
    conflict->setObjectName(QStringLiteral("conflict"));
    conflict->setWordWrap(true);
    layout->addWidget(conflict);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* set = buttons->addButton(QtText(request.SetCaption), QDialogButtonBox::AcceptRole);
    QPushButton* remove =
        buttons->addButton(QtText(request.RemoveCaption), QDialogButtonBox::DestructiveRole);
    buttons->addButton(QtText(request.CancelCaption), QDialogButtonBox::RejectRole);
    set->setObjectName(QStringLiteral("set"));
    remove->setObjectName(QStringLiteral("remove"));
    remove->setEnabled(!request.Keys.empty());
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kRemoved); });

    auto keysNow = [editor] {
        return editor->keySequence().toString(QKeySequence::PortableText).toStdString();
    };
    auto refused = [&] {
        std::string keys = keysNow();
        return !keys.empty() && request.RefusalText && !request.RefusalText(keys).empty();
    };
    auto update = [&] {
        std::string keys = keysNow();
        set->setEnabled(!keys.empty() && !refused());
        std::string text;
        if (!keys.empty() && request.RefusalText)
            text = request.RefusalText(keys);
        if (text.empty() && !keys.empty() && request.ConflictText)
            text = request.ConflictText(keys);
        conflict->setText(QtText(text));
        conflict->setVisible(!text.empty());
    };
    QObject::connect(editor, &QKeySequenceEdit::keySequenceChanged, &dialog, update);
    // Once a combination is recorded, Return sets it and Escape cancels; a click on the field
    // records another.
    // A refused one leaves the field waiting for another.
    editor->recorded = [&] {
        update();
        if (refused())
            return;
        set->setDefault(true);
        set->setFocus();
    };
    update();
    editor->setFocus();
    PlaceOver(dialog, parent);
    int outcome = dialog.exec();
    if (outcome == QDialog::Accepted)
        return {ShortcutDialog::Choice::Set, keysNow()};
    if (outcome == kRemoved)
        return {ShortcutDialog::Choice::Remove, {}};
    return {};
}

} // namespace fw::qtdialogs

namespace fw {

std::function<void()> Platform::ShowAside(Window* parent, const std::string& text,
                                          const std::vector<std::string>& captions,
                                          std::function<void(int)> chosen) {
    return qtdialogs::ShowAside(parent, text, captions, std::move(chosen));
}

} // namespace fw
