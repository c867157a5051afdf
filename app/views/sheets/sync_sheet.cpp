/*
 * Settles a branch and upstream that have diverged by a rebase, a merge or a request to an agent.
 * load() reads the rebase preview and then the uncommitted paths, and calls render() after each,
 * so the sheet fills in two steps. build() lays out everything from the members and the current
 * branch state; a change is made by setting a member and rendering again, not by altering a
 * widget. run() passes the dismiss action on to be used when git ends, while askAgent() dismisses
 * at once.
 */
#include "app/views/sheets/sync_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/review_operations.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/commit_column.h"
#include "app/views/sheets/rebase_facts.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_dialog.h"
#include "app/views/sheets/sheet_texts.h"
#include "kit/history/merge_style.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

QDialog* SyncSheet::dialog(RepositoryState* model, QWidget* window) {
    return sheetDialog(window, width, QStringLiteral("syncSheet"),
                       [model](SheetDismiss dismiss) { return new SyncSheet(model, std::move(dismiss)); });
}

SyncSheet::SyncSheet(RepositoryState* model, SheetDismiss dismiss, QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), m_model(model) {
    // The title, the choices and the facts name the branch and upstream as they are at the time of
    // building, so a change of either needs a new rendering.
    for (auto changed : {&BranchState::branchChanged, &BranchState::trackingChanged})
        connect(&BranchState::of(*model), changed, this, &SyncSheet::render);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this, &SyncSheet::render);
    followAgents(model);
    // Rendering comes before loading so that the sheet starts with the spinner: there is no
    // preview and no failure yet.
    render();
    load();
}

void SyncSheet::setRebasing(bool rebasing) {
    if (m_rebasing == rebasing) return;
    m_rebasing = rebasing;
    render();
}

QCoro::Task<> SyncSheet::load() {
    QPointer<SyncSheet> self(this);
    // The path is taken before the first wait, so the later listing asks about the worktree
    // selected when loading began, even if the selection has moved since.
    const QString worktree = WorktreeState::of(*m_model).selectedPath();
    QCoro::Task<std::optional<RebasePreview>> reading =
        BranchOperations::of(*m_model).rebasePreview(SheetTexts::upstream(BranchState::of(*m_model)));
    std::optional<RebasePreview> read = co_await reading;
    // The sheet may have been closed during the wait, so its members are touched only after this
    // check. The second wait needs its own.
    if (!self) co_return;
    m_preview = std::move(read);
    // An empty preview means both "still reading" and "could not be read"; this flag tells build()
    // which of the two to show.
    m_failed = !m_preview;
    render();
    if (m_failed) co_return;
    QCoro::Task<QStringList> listing = WorktreeOperations::of(*m_model).autostashPaths(worktree);
    const QStringList paths = co_await listing;
    if (!self) co_return;
    // Until this is set the facts are built with a count of zero.
    m_uncommitted = int(paths.size());
    render();
}

void SyncSheet::build(QVBoxLayout* stack) {
    const QString branch = SheetTexts::branch(BranchState::of(*m_model));
    const QString upstream = SheetTexts::upstream(BranchState::of(*m_model));
    addTitle(stack, QStringLiteral("%1 and %2 have both moved").arg(branch, upstream));
    if (m_failed) {
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Could not read what the rebase would replay."), true);
    } else if (!m_preview) {
        addSpinner(stack);
    } else {
        const QString replayed = SheetTexts::commits(m_preview->replayedCount);
        // Merges and commits upstream has already are the branch's own too; the rebase leaves them out.
        const qsizetype own =
            m_preview->replayedCount + m_preview->flattenedMerges + m_preview->alreadyOnTarget;
        // With 3 commits to replay, 1 merge and 1 commit already upstream, this sentence counts 5
        // while the rebase choice below speaks of 3.
        addText(
            stack,
            QStringLiteral("You have %1 %2 does not, and it has %3 you do not, such as a push from "
                           "another computer or a fix made on GitHub.")
                .arg(SheetTexts::commits(own), upstream, SheetTexts::commits(m_preview->incoming.size())));
        stack->addWidget(
            new CommitColumn(QStringLiteral("On %1, not here").arg(upstream), m_preview->incoming));
        // The commits are copied in reverse for the column, and the preview keeps its own order.
        QList<Commit> newestFirst(m_preview->replayed.crbegin(), m_preview->replayed.crend());
        stack->addWidget(new CommitColumn(QStringLiteral("Here, not on %1").arg(upstream), newestFirst,
                                          nullptr, CommitColumn::firstShown, m_preview->replayedCount));
        addChoices<bool>(stack,
                         {{true, QStringLiteral("Rebase your %1 on top of %2").arg(replayed, upstream)},
                          {false, QStringLiteral("Merge %1 into %2").arg(upstream, branch)}},
                         m_rebasing, [this](bool rebasing) { setRebasing(rebasing); });
        // What is left out concerns a rebase alone; the conflict, uncommitted file and agent facts
        // below are shown for a merge as well.
        if (m_rebasing) addFacts(stack, RebaseFacts::leftOut(*m_preview, upstream));
        addFacts(stack,
                 RebaseFacts::lines(m_preview->conflicts, m_uncommitted, SheetTexts::agentAtWork(*m_model)));
    }
    SheetButtons* row = addButtons(stack);
    // Asking an agent needs no preview, so this button stays usable while the reading runs and
    // after it has failed.
    QPushButton* ask = row->addAction(QStringLiteral("Ask Agent to Sync"));
    connect(ask, &QPushButton::clicked, this, &SyncSheet::askAgent);
    QPushButton* run = row->addAction(m_rebasing ? QStringLiteral("Rebase") : QStringLiteral("Merge"));
    run->setEnabled(!m_working && m_preview);
    row->setDefaultAction(run);
    connect(run, &QPushButton::clicked, this, &SyncSheet::run);
}

void SyncSheet::run() {
    // The same condition that enables the button, checked again so that a second call cannot start
    // git twice.
    if (m_working || !m_preview) return;
    m_working = true;
    render();
    const QString upstream = SheetTexts::upstream(BranchState::of(*m_model));
    closeWhenGitEnds(
        *m_model,
        [&] {
            // The choice and the upstream are held by reference, so this has to be called before
            // run() returns.
            return m_rebasing ? BranchOperations::of(*m_model).rebase(upstream)
                              : BranchOperations::of(*m_model).merge(upstream, MergeStyle::standard);
        },
        dismissAction());
}

void SyncSheet::askAgent() {
    const QString message = QStringLiteral("%1 and %2 have diverged.")
                                .arg(SheetTexts::branch(BranchState::of(*m_model)),
                                     SheetTexts::upstream(BranchState::of(*m_model)));
    // The request is sent first because dismissing can end the sheet.
    ReviewOperations::of(*m_model).sendRequest(BranchState::of(*m_model).pullFailureRequest(message));
    dismiss();
}

} // namespace corvask
