/*
 * Wraps a sheet made by a callback in a dialog and gives that callback the means to close it.
 */
#include "app/views/sheets/sheet_dialog.h"

#include "app/ui/dialog_window.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

namespace corvask {

QDialog* sheetDialog(QWidget* window, int width, const QString& name,
                     const std::function<QWidget*(SheetDismiss dismiss)>& make) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(name);
    DialogWindow::prepare(*dialog);
    // The closure may be called after the dialog is deleted; the QPointer is null by then.
    const QPointer<QDialog> guard = dialog;
    QWidget* sheet = make([guard] {
        if (guard) guard->reject();
    });
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    // Makes the dialog follow the sheet's size as its content changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Takes off both side margins: a width of 460 leaves 420.
    sheet->setFixedWidth(width - 40);
    layout->addWidget(sheet);
    return dialog;
}

} // namespace corvask
