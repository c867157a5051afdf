/*
 * Runs a modal file dialog for opening or saving and gives back the first selected URL, or nothing
 * on cancel or an empty selection.
 */
#include "app/model/file_chooser.h"

#include <QDir>
#include <QFileDialog>

namespace corvask {

std::optional<QUrl> DialogFileChooser::chooseFile(const QString& prompt, const QString& message) {
    // The message becomes the window title; a parent already destroyed reads as null.
    QFileDialog dialog(parent, message);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
    return dialog.selectedUrls().first();
}

std::optional<QUrl> DialogFileChooser::chooseSaveLocation(const QString& fileName, const QString& message) {
    QFileDialog dialog(parent, message);
    // Unlike ExistingFile, this accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
    return dialog.selectedUrls().first();
}

} // namespace corvask
