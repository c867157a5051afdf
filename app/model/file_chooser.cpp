#include "app/model/file_chooser.h"

#include "app/ui/dialog_finished.h"

#include <QDir>
#include <QFileDialog>

namespace corvask {

namespace {

// Shows the dialog over its window and waits for the answer; the dialog goes with the answer.
QCoro::Task<std::optional<QUrl>> chosenUrl(QPointer<QFileDialog> dialog) {
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    DialogFinished finishing(dialog.data());
    const int result = co_await finishing;
    std::optional<QUrl> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->selectedUrls().isEmpty())
        chosen = dialog->selectedUrls().first();
    if (dialog) dialog->deleteLater();
    co_return chosen;
}

} // namespace

QCoro::Task<std::optional<QUrl>> DialogFileChooser::chooseFile(QString prompt, QString message) {
    auto* dialog = new QFileDialog(parent, message);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    QCoro::Task<std::optional<QUrl>> choosing = chosenUrl(dialog);
    co_return co_await choosing;
}

QCoro::Task<std::optional<QUrl>> DialogFileChooser::chooseSaveLocation(QString fileName, QString message) {
    auto* dialog = new QFileDialog(parent, message);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(fileName);
    QCoro::Task<std::optional<QUrl>> choosing = chosenUrl(dialog);
    co_return co_await choosing;
}

} // namespace corvask
