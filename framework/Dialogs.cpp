// The message box, the folder dialog and Apple events, each with its seam for tests.
#include "framework/Dialogs.h"

#include "framework/FolderItem.h"
#include "framework/Seams.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

namespace fw {
namespace {

int g_modalDepth = 0;

// Marks the time a modal dialog is up.
class ModalScope {
public:
    ModalScope() { ++g_modalDepth; }
    ~ModalScope() { --g_modalDepth; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

AppleEventSender& Sender() {
    static AppleEventSender sender;
    return sender;
}

} // namespace

Seams& TestSeams() {
    static Seams seams;
    return seams;
}

void SetAppleEventSender(AppleEventSender sender) {
    Sender() = std::move(sender);
}

bool ModalDialogOpen() {
    return g_modalDepth > 0;
}

void MsgBox(const std::string& text) {
    ModalScope modal;
    if (auto& seam = TestSeams().msgBox) {
        seam(text);
        return;
    }
    QMessageBox box;
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setIcon(QMessageBox::NoIcon);
    box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

std::shared_ptr<FolderItem> SelectFolderDialog::ShowModal() {
    ModalScope modal;
    if (auto& seam = TestSeams().selectFolder)
        return seam(*this);
    QFileDialog dialog;
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.resize(720, 460);
    dialog.setWindowTitle(QString::fromStdString(Title));
    if (!ActionButtonCaption.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(ActionButtonCaption));
    if (!PromptText.empty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* prompt = new QLabel(QString::fromStdString(PromptText), &dialog);
            grid->addWidget(prompt, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return nullptr;
    QByteArray path = QFile::encodeName(dialog.selectedFiles().first());
    return GetFolderItem(std::string(path.constData(), static_cast<std::size_t>(path.size())));
}

bool AppleEvent::Send() const {
    return Sender() ? Sender()(*this) : false;
}

std::shared_ptr<AppleEvent> NewAppleEvent(std::string eventClass, std::string eventID, std::string creator) {
    return std::make_shared<AppleEvent>(
        AppleEvent{std::move(eventClass), std::move(eventID), std::move(creator)});
}

} // namespace fw
