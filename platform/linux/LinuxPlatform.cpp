// The framework's platform on Linux: Qt's own widget dialogs, the desktop's opener (xdg-open), the
// file manager over D-Bus, the text editor from the desktop's entries, the clipboard, type codes in
// an extended attribute, the quit signals, and keys taken from the X server.
#include "framework/Dialogs.h"
#include "framework/FolderItem.h"
#include "framework/Platform.h"
#include "framework/Process.h"
#include "framework/Window.h"
#include "platform/linux/KeyGrabs.h"
#include "platform/linux/QuitSignals.h"
#include "platform/linux/SingleInstance.h"
#include "platform/linux/TextEditor.h"
#include "platform/linux/XcbDisplay.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace fw {
namespace {

constexpr const char* kTypeAttribute = "user.mactype";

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

constexpr int kRemoved = 2; // the dialog's result for the remove button

class LinuxPlatform : public Platform {
public:
    void ShowMessage(Window* parent, const std::string& text) override {
        QMessageBox box(ParentWidget(parent));
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.setIcon(QMessageBox::NoIcon);
        box.setText(QtText(text));
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    FolderItemRef ChooseFolder(Window* parent, const SelectFolderDialog& request) override {
        QFileDialog dialog(ParentWidget(parent));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        // The desktop's own dialogs (through portals) cannot be kept above the host and the palette.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.resize(720, 460);
        dialog.setWindowTitle(QtText(request.Title));
        if (request.InitialDirectory) {
            const std::string path = request.InitialDirectory->AbsolutePath();
            dialog.setDirectory(
                QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
        }
        if (!request.ActionButtonCaption.empty())
            dialog.setLabelText(QFileDialog::Accept, QtText(request.ActionButtonCaption));
        if (!request.PromptText.empty()) {
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
                auto* prompt = new QLabel(QtText(request.PromptText), &dialog);
                grid->addWidget(prompt, grid->rowCount(), 0, 1, grid->columnCount());
            }
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return nullptr;
        QByteArray path = QFile::encodeName(dialog.selectedFiles().first());
        return GetFolderItem(std::string(path.constData(), static_cast<std::size_t>(path.size())));
    }

    ShortcutDialog::Result EditShortcut(Window* parent, const ShortcutDialog& request) override {
        QDialog dialog(ParentWidget(parent));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        dialog.setWindowTitle(QtText(request.Title));
        auto* layout = new QVBoxLayout(&dialog);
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
        auto update = [&] {
            std::string keys = keysNow();
            set->setEnabled(!keys.empty());
            std::string text =
                keys.empty() || !request.ConflictText ? std::string() : request.ConflictText(keys);
            conflict->setText(QtText(text));
            conflict->setVisible(!text.empty());
        };
        QObject::connect(editor, &QKeySequenceEdit::keySequenceChanged, &dialog, update);
        // Once a combination is recorded, Return sets it and Escape cancels; a click on the field
        // records another.
        editor->recorded = [&] {
            update();
            set->setDefault(true);
            set->setFocus();
        };
        update();
        editor->setFocus();
        int outcome = dialog.exec();
        if (outcome == QDialog::Accepted)
            return {ShortcutDialog::Choice::Set, keysNow()};
        if (outcome == kRemoved)
            return {ShortcutDialog::Choice::Remove, {}};
        return {};
    }

    std::vector<KeyGrabFailure> GrabKeys(const std::vector<std::string>& keys,
                                         std::function<void(const std::string& keys)> pressed) override {
        return m_keys.Grab(keys, std::move(pressed));
    }

    void ReleaseKeys() override { m_keys.Release(); }

    void Launch(const FolderItem& item,
                bool /*activate: the started program takes the front itself*/) override {
        const std::string path = item.AbsolutePath();
        struct stat info {};
        bool program =
            ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
        bool started = program ? StartDetached(path, {}) : StartDetached("xdg-open", {path});
        if (!started)
            std::cerr << "korvane: could not launch " << path << std::endl;
    }

    bool ClaimSingleInstance(std::function<void()> comeForward) override {
        return m_instance.Claim(std::move(comeForward));
    }

    void ShowInFileManager(const std::string& path) override {
        // The folder that holds the item, opened as the last resort.
        std::size_t slash = path.rfind('/');
        std::string folder =
            slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            OpenFolder(folder);
            return;
        }
        // The path's bytes, percent-encoded: a name that is not UTF-8 still names the same file.
        QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
        QString uri = QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{uri} << QString(); // no startup notification id
        // Asked without waiting: a file manager started on demand may take seconds to answer.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerWaitMs), qApp);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [folder](QDBusPendingCallWatcher* finished) {
                             if (finished->isError()) {
                                 std::cerr << "korvane: no file manager answered ("
                                           << finished->error().name().toStdString() << "); opening "
                                           << folder << std::endl;
                                 OpenFolder(folder);
                             }
                             finished->deleteLater();
                         });
    }

    bool OpenInTextEditor(const std::string& path) override {
        std::optional<std::vector<std::string>> command = linuxplatform::TextEditorCommand(path);
        if (!command)
            return false;
        std::string program = command->front();
        command->erase(command->begin());
        if (StartDetached(program, *command))
            return true;
        std::cerr << "korvane: could not start the text editor " << program << std::endl;
        return false;
    }

    void SetClipboardText(const std::string& text) override {
        QGuiApplication::clipboard()->setText(
            QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size()))));
    }

    void WatchQuitRequests(std::function<void()> quit) override { m_quitSignals.emplace(std::move(quit)); }

    bool QuitRequestPending() const override {
        return m_quitSignals.has_value() && linuxplatform::QuitSignalArrived();
    }

private:
    // Long enough for a file manager to be started by the bus.
    static constexpr int kFileManagerWaitMs = 25000;

    static void OpenFolder(const std::string& folder) {
        if (!StartDetached("xdg-open", {folder}))
            std::cerr << "korvane: could not open " << folder << std::endl;
    }

    std::optional<linuxplatform::QuitSignals> m_quitSignals;
    linuxplatform::SingleInstance m_instance;
    linuxplatform::KeyGrabs m_keys;
};

} // namespace

std::unique_ptr<Platform> MakeNativePlatform() {
    return std::make_unique<LinuxPlatform>();
}

std::string PrepareToolkit() {
    // The front application can only be read on X11: Qt would take Wayland whenever a Wayland session
    // is on, and the palette would hide for good. XWayland serves X11 clients in such sessions.
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen == nullptr || chosen[0] == '\0') {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        chosen = "xcb";
    }
    if (std::string(chosen).rfind("xcb", 0) != 0)
        return {}; // the user's choice (offscreen for tests, say) is theirs to answer for
    if (std::optional<linuxplatform::XcbDisplay> display = linuxplatform::ConnectToDisplay()) {
        xcb_disconnect(display->connection);
        return {};
    }
    const char* display = std::getenv("DISPLAY");
    return std::string("cannot reach an X display (DISPLAY=") + (display != nullptr ? display : "unset") +
           "); Korvane needs X11, or XWayland in a Wayland session";
}

std::string ReadTypeCode(const std::string& path) {
    char code[16] = {};
    ssize_t n = ::getxattr(path.c_str(), kTypeAttribute, code, sizeof code);
    return n > 0 ? std::string(code, static_cast<std::size_t>(n)) : std::string();
}

void WriteTypeCode(const std::string& path, const std::string& code) {
    // Many file systems (tmpfs without xattr support, some network mounts) refuse; that is no error.
    ::setxattr(path.c_str(), kTypeAttribute, code.data(), code.size(), 0);
}

} // namespace fw
