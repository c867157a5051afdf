/*
 * Asks for a file to open or a place to save, suspending the calling coroutine until the dialog
 * closes. Both methods set up their own QFileDialog and share chosenUrl() for the answer;
 * DialogAnswer opens the dialog and deletes it afterwards, so neither method does.
 */
#include "app/platform/file_chooser.h"

#include "app/platform/dialog_answer.h"

#include <QFileDialog>

namespace corvask {

namespace {

// The chosen file, read as the panel closes.
DialogAnswer<std::optional<QUrl>> chosenUrl(QFileDialog* dialog) {
    return DialogAnswer<std::optional<QUrl>>(
        dialog,
        [](QDialog& closed, int result) -> std::optional<QUrl> {
            const QList<QUrl> urls = static_cast<QFileDialog&>(closed).selectedUrls();
            // A cancelled dialog can still have a selection, such as the suggested file name, so
            // the list alone does not prove a choice.
            if (result != QDialog::Accepted || urls.isEmpty()) return std::nullopt;
            return urls.first();
        },
        std::nullopt);
}

} // namespace

QCoro::Task<std::optional<QUrl>> DialogFileChooser::chooseFile(QString prompt, QString message) {
    auto* dialog = new QFileDialog(parent, message);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    auto answer = chosenUrl(dialog);
    std::optional<QUrl> chosen = co_await answer;
    co_return chosen;
}

QCoro::Task<std::optional<QUrl>> DialogFileChooser::chooseSaveLocation(QString fileName, QString message) {
    auto* dialog = new QFileDialog(parent, message);
    // Accepts a name that does not exist yet, which ExistingFile would refuse.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(fileName);
    auto answer = chosenUrl(dialog);
    std::optional<QUrl> chosen = co_await answer;
    co_return chosen;
}

} // namespace corvask
