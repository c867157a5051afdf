/*
 * Warns before a forced push: it reads the commits the push would remove, lists them and pushes
 * once the user confirms. The constructor renders at once and starts load(), whose result lands in
 * failed and dropped; build() picks spinner, error or commit list from those two. A click goes
 * through push(), which sets working, renders again and hands the git call to closeWhenGitEnds
 * along with the dismiss action.
 */
#include "app/views/sheets/force_push_sheet.h"
#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"

#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/commit_column.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_dialog.h"
#include "app/views/sheets/sheet_texts.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

QDialog* ForcePushSheet::dialog(RepositoryState* model, QWidget* window) {
    return sheetDialog(window, width, QStringLiteral("forcePushSheet"), [model](SheetDismiss dismiss) {
        return new ForcePushSheet(model, std::move(dismiss));
    });
}

ForcePushSheet::ForcePushSheet(RepositoryState* model, SheetDismiss dismiss, QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), model(model) {
    // build() takes the branch and upstream names anew, so a render is enough to follow a change.
    // The list needs both signals to share one signature.
    for (auto changed : {&BranchState::branchChanged, &BranchState::trackingChanged})
        connect(&BranchState::of(*model), changed, this, &ForcePushSheet::render);
    render();
    load();
}

QCoro::Task<> ForcePushSheet::load() {
    QPointer<ForcePushSheet> self(this);
    QCoro::Task<std::optional<BranchOperations::IncomingCommits>> reading =
        BranchOperations::of(*model).incomingCommits();
    std::optional<BranchOperations::IncomingCommits> read = co_await reading;
    // The sheet may be deleted during the wait; self is a local of the coroutine, so it can be
    // tested without touching a member.
    if (!self) co_return;
    // An empty dropped also means that the reading still goes on, so a failed read needs its own
    // flag.
    failed = !read;
    dropped = std::move(read);
    render();
}

// One arg() call with all four strings fills the markers in a single pass, so a branch name that
// contains %1 is not filled in again. One lost commit gives "it", two give "them".
QString ForcePushSheet::explanation(const QString& upstream, const QString& branch, int dropped) {
    return QStringLiteral(
               "%1 has %2 that %3 does not, because %3 was rewritten here or someone pushed to it. "
               "Pushing replaces %4.")
        .arg(upstream, SheetTexts::commits(dropped), branch,
             dropped == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

void ForcePushSheet::build(QVBoxLayout* stack) {
    const QString branch = SheetTexts::branch(BranchState::of(*model));
    const QString upstream = SheetTexts::upstream(BranchState::of(*model));
    addTitle(stack, QStringLiteral("Force push %1?").arg(branch));
    if (failed) {
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Could not read which commits the push removes."), true);
    } else if (!dropped) {
        addSpinner(stack);
    } else {
        addText(stack, explanation(upstream, branch, dropped->count));
        stack->addWidget(new CommitColumn(QStringLiteral("Gone from %1 after the push").arg(upstream),
                                          dropped->commits, nullptr, 5, dropped->count));
        addFact(
            stack, QStringLiteral("lock"),
            QStringLiteral("Uses --force-with-lease: if someone pushed to %1 since your last fetch, the push "
                           "is refused instead of losing their work.")
                .arg(upstream));
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Anyone who pulled those commits has to reset their copy. If they are someone "
                               "else's work, Sync instead."),
                true);
    }
    SheetButtons* row = addButtons(stack);
    QPushButton* push = row->addDestructiveAction(QStringLiteral("Force Push"));
    // dropped stays empty until a read succeeds, so the button is off until the losses can be
    // shown.
    push->setEnabled(!working && dropped && !failed);
    connect(push, &QPushButton::clicked, this, &ForcePushSheet::push);
}

void ForcePushSheet::push() {
    if (working || !dropped) return;
    // Set before render(), so the button built next is already disabled.
    working = true;
    render();
    closeWhenGitEnds(
        *model, [&] { return BranchOperations::of(*model).forcePush(); }, dismissAction());
}

} // namespace corvask
