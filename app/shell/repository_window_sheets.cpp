/*
 * Shows alerts and sheets as a reflection of state. Each kind is a record of functions: whether it
 * is wanted, a key for its value, how to make the dialog and how to reset the state. A change
 * signal runs follow(), which opens, replaces or closes the dialog to match; a dismissal by the
 * user runs dismissed(), which resets the state. The two paths must stay apart, or a dialog closed
 * by follow() would wipe the value that replaced it. The records are all added in the constructor,
 * so references to them stay valid afterwards.
 */
#include "app/shell/repository_window_sheets.h"

#include "app/model/branch_state.h"
#include "app/model/hunk_edit.h"
#include "app/model/operation_status.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/shell/command_palette_view.h"
#include "app/shell/window_state.h"
#include "app/ui/alerts.h"
#include "app/views/review/edit_hunk_sheet.h"
#include "app/views/sheets/force_push_sheet.h"
#include "app/views/sheets/new_worktree_sheet.h"
#include "app/views/sheets/remove_worktree_sheet.h"
#include "app/views/sheets/stash_changes_sheet.h"
#include "app/views/sheets/sync_sheet.h"
#include "kit/git/worktree.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace corvask {

QString RepositoryWindowSheets::pullFailureText(const QString& message) {
    return message +
           QStringLiteral("\n\nPull only moves the branch forward. When the branch and its upstream have "
                          "both moved, Sync rebases onto it or merges it in, or an agent can.");
}

// The window is the parent, so this object goes with it. A kind needs both a record and a
// connection to its change signal: without the signal, a later change would not reach follow().
RepositoryWindowSheets::RepositoryWindowSheets(QWidget* window, RepositoryModel* model, WindowState* state)
    : QObject(window), window(window), model(model), state(state) {

    // The constructor's parameters hide the members of the same name, so the lambdas write
    // this->model and this->state to read the guarded pointers.
    add({Kind::errorAlert, [this] { return OperationStatus::of(*this->model).errorMessage().has_value(); },
         [this] { return OperationStatus::of(*this->model).errorMessage().value_or(QString()); },
         [this] { return errorAlert(); },
         [this] { OperationStatus::of(*this->model).dismissErrorMessage(); }});
    connect(&OperationStatus::of(*model), &OperationStatus::errorMessageChanged, this,
            [this] { follow(Kind::errorAlert); });
    add({Kind::pullAlert, [this] { return this->state->pullFailure().has_value(); },
         [this] { return this->state->pullFailure().value_or(QString()); }, [this] { return pullAlert(); },
         [this] { this->state->setPullFailure(std::nullopt); }});
    connect(state, &WindowState::pullFailureChanged, this, [this] { follow(Kind::pullAlert); });

    // These flags belong to the model, so windows that share it present the same sheet; dismissing
    // it in one clears the flag, and follow() closes it in the others.
    addWindowFlag(Kind::palette, &WindowPresentation::showsPalette, &WindowPresentation::setShowsPalette,
                  &WindowPresentation::showsPaletteChanged, &CommandPaletteView::sheet);
    addWindowFlag(Kind::stash, &WindowPresentation::asksToStash, &WindowPresentation::setAsksToStash,
                  &WindowPresentation::asksToStashChanged, &StashChangesSheet::dialog);
    addWindowFlag(Kind::sync, &WindowPresentation::asksToSync, &WindowPresentation::setAsksToSync,
                  &WindowPresentation::asksToSyncChanged, &SyncSheet::dialog);
    addWindowFlag(Kind::forcePush, &WindowPresentation::asksToForcePush,
                  &WindowPresentation::setAsksToForcePush, &WindowPresentation::asksToForcePushChanged,
                  &ForcePushSheet::dialog);

    add({Kind::newWorktree, [this] { return this->state->newWorktree(); }, [] { return QString(); },
         [this] { return NewWorktreeSheet::dialog(this->model, std::nullopt, this->window); },
         [this] { this->state->setNewWorktree(false); }});
    connect(state, &WindowState::newWorktreeChanged, this, [this] { follow(Kind::newWorktree); });
    // Keyed by the path: choosing another worktree while the sheet is open replaces it. The
    // dereference in the maker holds because follow() calls it only after wanted() was true.
    presentations.append(
        {Kind::removeWorktree, [this] { return this->state->removing().has_value(); },
         [this] { return this->state->removing() ? this->state->removing()->path : QString(); },
         [this] { return RemoveWorktreeSheet::dialog(this->model, *this->state->removing(), this->window); },
         [this] { this->state->setRemoving(std::nullopt); }});
    connect(state, &WindowState::removingChanged, this, [this] { follow(Kind::removeWorktree); });
    // Keyed by the edit's id, so a different hunk edit gets a new sheet.
    presentations.append(
        {Kind::editHunk, [this] { return ReviewState::of(*this->model).hunkEdit().has_value(); },
         [this] {
             return ReviewState::of(*this->model).hunkEdit() ? ReviewState::of(*this->model).hunkEdit()->id()
                                                             : QString();
         },
         [this]() -> QDialog* {
             return new EditHunkSheet(this->model, *ReviewState::of(*this->model).hunkEdit(), this->window);
         },
         [this] { ReviewState::of(*this->model).setHunkEdit(std::nullopt); }});
    connect(&ReviewState::of(*model), &ReviewState::hunkEditChanged, this,
            [this] { follow(Kind::editHunk); });

    // State set before this window was built, such as an error already on the model, sent it no
    // signal, so each kind is checked once now.
    for (const Presentation& shown : std::as_const(presentations))
        follow(shown.kind);
}

// Registers a sheet driven by a yes-or-no flag, given as member pointers. Model is deduced from
// the maker, and the RepositoryModel pointer converts to that type at the call.
template <typename Model>
void RepositoryWindowSheets::addWindowFlag(Kind kind, bool (WindowPresentation::*read)() const,
                                           void (WindowPresentation::*write)(bool),
                                           void (WindowPresentation::*changed)(),
                                           QDialog* (*make)(Model*, QWidget*)) {
    RepositoryModel* shown = model;
    WindowPresentation* flags = WindowPresentation::of(*model);
    QWidget* owner = window;
    add({kind, [flags, read] { return (flags->*read)(); }, [] { return QString(); },
         [shown, owner, make] { return make(shown, owner); }, [flags, write] { (flags->*write)(false); }});
    connect(flags, changed, this, [this, kind] { follow(kind); });
}

void RepositoryWindowSheets::add(Presentation presentation) {
    presentations.append(std::move(presentation));
}

// Cuts the finished connections while the records still exist; QObject's own destructor would do
// it only after they are gone.
RepositoryWindowSheets::~RepositoryWindowSheets() {
    for (Presentation& shown : presentations)
        if (shown.dialog) shown.dialog->disconnect(this);
}

// The kind must have a record: reaching the end is undefined behaviour.
RepositoryWindowSheets::Presentation& RepositoryWindowSheets::presentation(Kind kind) {
    for (Presentation& shown : presentations)
        if (shown.kind == kind) return shown;
    Q_UNREACHABLE();
}

QDialog* RepositoryWindowSheets::shown(Kind kind) const {
    for (const Presentation& shown : presentations)
        if (shown.kind == kind) return shown.dialog;
    return nullptr;
}

// An error message changing from A to B closes the box for A and makes one for B; a repeated A
// leaves the box as it is.
void RepositoryWindowSheets::follow(Kind kind) {
    Presentation& shown = presentation(kind);
    const bool wanted = shown.wanted();
    const QString key = wanted ? shown.key() : QString();
    if (shown.dialog && (!wanted || key != shown.dialogKey)) {
        // The state moved on by itself: the old presentation goes without resetting anything.
        QDialog* old = shown.dialog;
        // Forgotten and disconnected before closing, so that finished does not reach dismissed()
        // and reset the state.
        shown.dialog = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!wanted || shown.dialog) return;
    QDialog* dialog = shown.make();
    shown.dialog = dialog;
    shown.dialogKey = key;
    // Accepting, rejecting and closing all end in finished. The dialog goes along so that
    // dismissed() can tell it from a later one.
    connect(dialog, &QDialog::finished, this, [this, kind, dialog] { dismissed(kind, dialog); });
    // A frameless one (the palette) closes by itself when it loses the focus; the rest are modal to
    // the window.
    if (dialog->windowFlags() & Qt::FramelessWindowHint) {
        dialog->show();
        dialog->activateWindow();
    } else {
        dialog->open();
    }
}

void RepositoryWindowSheets::dismissed(Kind kind, QDialog* dialog) {
    Presentation& shown = presentation(kind);
    if (shown.dialog != dialog) return;
    // Cleared before the reset, whose change signal leads back into follow(): that then finds
    // nothing to close.
    shown.dialog = nullptr;
    // Deleted later, as this runs inside the dialog's own signal.
    dialog->deleteLater();
    shown.reset();
}

QMessageBox* RepositoryWindowSheets::errorAlert() {
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("errorAlert"));
    preparePlainMessageBox(*box, QStringLiteral("Something went wrong"),
                           OperationStatus::of(*model).errorMessage().value_or(QString()));
    return box;
}

QMessageBox* RepositoryWindowSheets::pullAlert() {
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, window);
    box->setObjectName(QStringLiteral("pullAlert"));
    preparePlainMessageBox(*box, QStringLiteral("Pull did not finish"),
                           pullFailureText(state->pullFailure().value_or(QString())));
    QPushButton* ask = box->addButton(QStringLiteral("Ask Agent"), QMessageBox::AcceptRole);
    QPushButton* close = box->addButton(QStringLiteral("Close"), QMessageBox::RejectRole);
    box->setDefaultButton(ask);
    box->setEscapeButton(close);
    // Before the box closes and the dismissal clears the failure.
    connect(box, &QMessageBox::buttonClicked, this, [this, ask](QAbstractButton* clicked) {
        // The failure is copied while still set; the model may be gone by now, and Close sends
        // nothing.
        const std::optional<QString> failure = state->pullFailure();
        if (clicked == ask && failure && model)
            model->sendRequest(BranchState::of(*model).pullFailureRequest(*failure));
    });
    return box;
}

} // namespace corvask
