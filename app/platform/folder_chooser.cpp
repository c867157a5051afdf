#include "app/platform/folder_chooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace corvask {

std::optional<QString> DialogFolderChooser::chooseFolder(const Request& request) {
    QFileDialog dialog(parent ? parent.data() : QApplication::activeWindow(), request.title,
                       QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}

} // namespace corvask
