/*
 * Asks for a folder with a QFileDialog and suspends the calling coroutine until DialogAnswer
 * delivers the path or nothing.
 */
#include "app/platform/folder_chooser.h"

#include "app/platform/dialog_answer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace corvask {

QCoro::Task<std::optional<QString>> DialogFolderChooser::chooseFolder(Request request) {
    // The QPointer reads as null once its window is destroyed; the active window then stands in.
    auto* dialog = new QFileDialog(parent ? parent.data() : QApplication::activeWindow(), request.title,
                                   QDir::homePath());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // ReadOnly is what turns off creating folders in the dialog, hence the negation.
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    auto answer = DialogAnswer<std::optional<QString>>(
        dialog,
        [](QDialog& closed, int result) -> std::optional<QString> {
            // The dialog can name a folder even after a cancel, so the result code is tested as
            // well as the list.
            const QStringList chosen = static_cast<QFileDialog&>(closed).selectedFiles();
            if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
                return std::nullopt;
            return chosen.first();
        },
        std::nullopt);
    std::optional<QString> chosen = co_await answer;
    co_return chosen;
}

} // namespace corvask
