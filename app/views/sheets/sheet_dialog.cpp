#include "app/views/sheets/sheet_dialog.h"

#include "app/ui/dialog_window.h"
#include "app/views/sheets/force_push_sheet.h"
#include "app/views/sheets/new_worktree_sheet.h"
#include "app/views/sheets/remove_worktree_sheet.h"
#include "app/views/sheets/sheet_views.h"
#include "app/views/sheets/stash_changes_sheet.h"
#include "app/views/sheets/sync_sheet.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

namespace corvask {

QDialog* sheetDialog(QWidget* window, int width, const QString& name,
                     const std::function<QWidget*(SheetDismiss dismiss)>& make) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(name);
    DialogWindow::prepare(*dialog);
    const QPointer<QDialog> guard = dialog;
    QWidget* sheet = make([guard] {
        if (guard) guard->reject();
    });
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    sheet->setFixedWidth(width - 40);
    layout->addWidget(sheet);
    return dialog;
}

void plugInWindowSheets() {
    SheetViews& views = SheetViews::shared();
    views.sync = [](RepositoryModel* model, QWidget* window) {
        return sheetDialog(
            window, SyncSheet::width, QStringLiteral("syncSheet"),
            [model](SheetDismiss dismiss) { return new SyncSheet(model, std::move(dismiss)); });
    };
    views.stash = [](RepositoryModel* model, QWidget* window) {
        return sheetDialog(
            window, StashChangesSheet::width, QStringLiteral("stashChangesSheet"),
            [model](SheetDismiss dismiss) { return new StashChangesSheet(*model, std::move(dismiss)); });
    };
    views.forcePush = [](RepositoryModel* model, QWidget* window) {
        return sheetDialog(
            window, ForcePushSheet::width, QStringLiteral("forcePushSheet"),
            [model](SheetDismiss dismiss) { return new ForcePushSheet(model, std::move(dismiss)); });
    };
    views.newWorktree = [](RepositoryModel* model, QWidget* window) {
        return sheetDialog(window, NewWorktreeSheet::width, QStringLiteral("newWorktreeSheet"),
                           [model](SheetDismiss dismiss) {
                               return new NewWorktreeSheet(model, std::nullopt, std::move(dismiss));
                           });
    };
    views.removeWorktree = [](RepositoryModel* model, const Worktree& worktree, QWidget* window) {
        return sheetDialog(window, 480, QStringLiteral("removeWorktreeSheet"),
                           [model, worktree](SheetDismiss dismiss) {
                               return new RemoveWorktreeSheet(model, worktree, std::move(dismiss));
                           });
    };
}

} // namespace corvask
