/*
 * Asks the model whether a worktree can be removed, shows the answer and runs the removal. The
 * constructor renders once without an answer and starts load, which stores the check and renders
 * again. What build shows depends on m_check, m_deleteBranch and m_working, so code that changes
 * the check or the working flag calls render afterwards. Pressing Remove sets the working flag and
 * leaves closing to closeWhenGitEnds.
 */
#include "app/views/sheets/remove_worktree_sheet.h"
#include "app/model/branch_state.h"
#include "app/model/worktree_operations.h"

#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_dialog.h"
#include "kit/review/abbreviating_home.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

QDialog* RemoveWorktreeSheet::dialog(RepositoryState* model, Worktree worktree, QWidget* window) {
    // The sheet is created by a factory, since it needs the dismiss action that sheetDialog passes
    // in. The worktree is captured by copy and so does not depend on the caller's.
    return sheetDialog(window, width, QStringLiteral("removeWorktreeSheet"),
                       [model, worktree](SheetDismiss dismiss) {
                           return new RemoveWorktreeSheet(model, worktree, std::move(dismiss));
                       });
}

RemoveWorktreeSheet::RemoveWorktreeSheet(RepositoryState* model, Worktree worktree, SheetDismiss dismiss,
                                         QWidget* parent)
    : OperationSheet(std::move(dismiss), parent, 14), m_model(model), m_worktree(std::move(worktree)) {
    // The warning about unmerged commits names the default base, so it has to be drawn again when
    // that changes.
    connect(&BranchState::of(*model), &BranchState::defaultBaseChanged, this, &RemoveWorktreeSheet::render);
    render();
    load();
}

QCoro::Task<> RemoveWorktreeSheet::load() {
    QPointer<RemoveWorktreeSheet> self(this);
    QCoro::Task<WorktreeOperations::RemovalCheck> checking =
        WorktreeOperations::of(*m_model).checkRemoval(m_worktree);
    const WorktreeOperations::RemovalCheck check = co_await checking;
    // The sheet may have been closed during the check; its members must not be touched then.
    if (!self) co_return;
    m_check = check;
    // The branch is offered for deletion by default only when it is merged; otherwise the user has
    // to tick the box.
    m_deleteBranch = check.isMerged;
    render();
}

void RemoveWorktreeSheet::build(QVBoxLayout* stack) {
    addTitle(stack, QStringLiteral("Remove Worktree"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const QFont callout = Font::style(TextStyle::callout);
    QFont mono = Font::codeSmall();
    mono.setPixelSize(callout.pixelSize());
    grid->addWidget(new TokenLabel(QStringLiteral("Branch"), Color::inkTertiary, callout), 0, 0);
    grid->addWidget(
        new TokenLabel(m_worktree.branch.value_or(QStringLiteral("detached HEAD")), Color::ink, mono), 0, 1);
    grid->addWidget(new TokenLabel(QStringLiteral("Folder"), Color::inkTertiary, callout), 1, 0);
    grid->addWidget(new ElidedLabel(abbreviatingHome(m_worktree.path, QDir::homePath()), Color::ink, mono,
                                    Qt::ElideMiddle),
                    1, 1);
    grid->setColumnStretch(1, 1);
    stack->addLayout(grid);

    // Three states: no answer yet shows a spinner, a blocker shows its reason, and only an answer
    // without a blocker brings the options. The buttons follow in each of them.
    if (!m_check) {
        addSpinner(stack);
    } else if (m_check->blocker) {
        addFact(stack, QStringLiteral("hand.raised"), *m_check->blocker, true);
    } else {
        // A detached worktree has no branch to delete, so it gets neither the box nor the warning.
        if (m_worktree.branch) {
            auto* toggle = new QCheckBox(QStringLiteral("Also delete the branch"));
            // The box is created anew on each build. Its handler stores every change in
            // m_deleteBranch, so the user's choice survives a redraw; no render is needed there,
            // as the box already shows the new state.
            toggle->setChecked(m_deleteBranch);
            connect(toggle, &QCheckBox::toggled, this, [this](bool on) { m_deleteBranch = on; });
            stack->addWidget(toggle);
            // With the base "main" the text says "not merged into main"; with no known base it
            // says "the base".
            if (!m_check->isMerged) {
                auto* warning = new TokenLabel(
                    QStringLiteral("The branch has commits that are not merged into %1. Deleting it would "
                                   "refuse to drop them.")
                        .arg(BranchState::of(*m_model).defaultBase().value_or(QStringLiteral("the base"))),
                    Color::warning, Font::style(TextStyle::caption));
                warning->setWordWrap(true);
                stack->addWidget(warning);
            }
        }
        if (m_check->unresolvedNotes > 0)
            addFact(stack, QStringLiteral("text.bubble"),
                    QStringLiteral("%1 unresolved notes in this worktree are deleted with it.")
                        .arg(m_check->unresolvedNotes),
                    true);
    }
    SheetButtons* row = addButtons(stack);
    QPushButton* remove = row->addDestructiveAction(QStringLiteral("Remove"));
    // Disabled until the check has arrived without a blocker, and again once the removal has
    // started.
    remove->setEnabled(!m_working && m_check && !m_check->blocker);
    connect(remove, &QPushButton::clicked, this, &RemoveWorktreeSheet::remove);
}

void RemoveWorktreeSheet::remove() {
    // The same conditions as for the button, so the removal cannot start without a check even if
    // this is called another way.
    if (m_working || !m_check || m_check->blocker) return;
    // Once pressed, a second press could only act on whatever worktree is selected by then.
    m_working = true;
    render();
    closeWhenGitEnds(
        *m_model, [&] { return WorktreeOperations::of(*m_model).removeWorktree(m_worktree, m_deleteBranch); },
        dismissAction());
}

} // namespace corvask
