/*
 * Drives an operation that git has left unfinished: it continues, skips or aborts, then tells the
 * user where the repository stands. Rebase steps go through runLabelled and get the failure text
 * back, because a conflict also arrives as a failure and only the state read afterwards tells it
 * from a refusal. A rebase that stopped leads to showRebaseStop, which opens the review. Aborts
 * choose their git call by the pending operation and announce the result only on success.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/commit_selection.h"
#include "app/model/history_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/history/commit_operation.h"

namespace corvask {

QCoro::Task<> RepositoryModel::continueRebase() {
    QCoro::Task<> stepping = stepRebase(false);
    co_await stepping;
}

QCoro::Task<> RepositoryModel::skipRebaseCommit() {
    QCoro::Task<> stepping = stepRebase(true);
    co_await stepping;
}

// Shared by Continue and Skip. The failure and the pending operation decide the ending: no failure
// and nothing pending means the rebase is done, a rebase still pending means it stopped again, and
// anything else ends without a notice.
QCoro::Task<> RepositoryModel::stepRebase(bool skip) {
    QCoro::Task<std::optional<QString>> running =
        runLabelled(skip ? QString::fromUtf8("Skip commit") : QString::fromUtf8("Continue rebase"),
                    m_worktreeState->selectedPath(), [this, skip](Repository repository) {
                        return callOnPool(std::move(repository), [skip](const Repository& worktree) {
                            if (skip)
                                worktree.rebaseSkip();
                            else
                                worktree.rebaseContinue();
                        });
                    });
    const std::optional<QString> failure = co_await running;
    // Conflicts speak for themselves; any other refusal (a stale index.lock) is shown.
    if (failure && m_changesState->conflictCount() == 0) setErrorMessage(failure);
    clearOperation();
    if (!failure && !m_historyState->pendingOperation()) {
        setNotice(skip ? QString::fromUtf8("The rebase finished without the skipped commit.")
                       : QString::fromUtf8("The rebase finished."));
        co_return;
    }
    // Covers a failure that left nothing pending, and a pending merge or commit operation: neither
    // has a rebase stop to show.
    if (!m_historyState->pendingOperation() ||
        m_historyState->pendingOperation()->kind() != PendingOperation::Kind::rebase)
        co_return;
    QCoro::Task<> showing = showRebaseStop();
    co_await showing;
}

// Runs the caller's rebase call in the selected worktree. The answer is true only if the call did
// not fail, so a stop at a conflict answers false just as a refusal does. The user sees the
// difference: a refusal sets the error, a stop opens the review instead.
QCoro::Task<bool> RepositoryModel::runRebase(QString label, std::function<void(const Repository&)> call) {
    QCoro::Task<std::optional<QString>> running =
        runLabelled(label, m_worktreeState->selectedPath(),
                    [this, call](Repository repository) { return callOnPool(std::move(repository), call); });
    const std::optional<QString> failure = co_await running;
    // Read after the run, since the call itself may have left a rebase in progress.
    const bool stopped = m_historyState->pendingOperation() &&
                         m_historyState->pendingOperation()->kind() == PendingOperation::Kind::rebase;
    if (failure && !stopped) setErrorMessage(failure);
    clearOperation();
    if (failure && stopped) {
        QCoro::Task<> showing = showRebaseStop();
        co_await showing;
    }
    co_return !failure;
}

QCoro::Task<> RepositoryModel::showRebaseStop() {
    m_presentation->setShowsHistory(false);
    m_reviewState->setIsReviewing(true);
    QCoro::Task<> scoping = setScope(DiffScope::uncommitted);
    co_await scoping;
    // Read after the refresh: where the rebase stands now.
    QString where;
    // Without progress or a stopping commit, the notice leaves this part out. A stoppedAt of
    // 1a2b3c4d5e adds " in 1a2b3c4".
    if (m_historyState->rebaseProgress() && m_historyState->rebaseProgress()->stoppedAt)
        where = QString::fromUtf8(" in ") + m_historyState->rebaseProgress()->stoppedAt->left(7);
    setNotice(QString::fromUtf8("The rebase stopped at a conflict") + where +
              QString::fromUtf8(". Resolve it and stage the file, then Continue. Abort Rebase puts ") +
              m_branchState->branch().value_or(QString::fromUtf8("the branch")) +
              QString::fromUtf8(" back."));
}

QCoro::Task<> RepositoryModel::abortOperation() {
    // As last loaded: the banner that offered the abort showed this state.
    if (!m_historyState->pendingOperation()) co_return;
    // A copy, because the aborts below are awaited and the loaded state can change in the
    // meantime.
    const PendingOperation pending = *m_historyState->pendingOperation();
    switch (pending.kind()) {
    case PendingOperation::Kind::merge: {
        QCoro::Task<> aborting = abortMerge();
        co_await aborting;
        co_return;
    }
    case PendingOperation::Kind::rebase: {
        QCoro::Task<bool> running =
            runOperation(QString::fromUtf8("Abort rebase"),
                         [](const Repository& repository) { repository.rebaseAbort(); });
        if (!co_await running) co_return;
        // The branch is read after the abort has ended. Without a name the sentence starts with
        // "The branch", hence the capital that showRebaseStop does not use.
        setNotice(QString::fromUtf8("The rebase was abandoned. ") +
                  m_branchState->branch().value_or(QString::fromUtf8("The branch")) +
                  QString::fromUtf8(" is as it was before."));
        co_return;
    }
    case PendingOperation::Kind::commit: {
        // A pending commit operation that does not say which one it is gets aborted as a revert.
        QCoro::Task<> aborting =
            abortCommitOperation(pending.commitOperation().value_or(CommitOperation::revert));
        co_await aborting;
        co_return;
    }
    }
}

QCoro::Task<> RepositoryModel::abortMerge() {
    QCoro::Task<bool> running = runOperation(QString::fromUtf8("Abort merge"),
                                             [](const Repository& repository) { repository.mergeAbort(); });
    if (co_await running)
        setNotice(QString::fromUtf8("The merge was abandoned. The branch is as it was before."));
}

QCoro::Task<> RepositoryModel::abortCommitOperation(CommitOperation operation) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Abort ") + CommitOperations::label(operation),
                     [operation](const Repository& repository) { repository.abortOperation(operation); });
    if (co_await running)
        setNotice(QString::fromUtf8("The ") + CommitOperations::verb(operation) +
                  QString::fromUtf8(" was abandoned. The branch is as it was before."));
}

// Builds a heading, a blank line and one line per commit, in the order the selection holds them,
// with a newline at the end. Commit 1a2b3c4d5e with subject "Fix crash" becomes "- 1a2b3c4 Fix
// crash".
QString HistoryOperations::commitOperationMessage(CommitOperation operation,
                                                  const CommitSelection& selection) {
    QList<Commit> commits;
    if (const Commit* commit = selection.commit())
        commits.append(*commit);
    else if (const CommitSelection::Range* range = selection.asRange())
        commits = range->commits;
    QStringList lines;
    for (const Commit& commit : commits)
        lines.append(QStringLiteral("- ") + commit.hash.left(7) + QLatin1Char(' ') + commit.subject);
    return CommitOperations::label(operation) + QLatin1Char(' ') + selection.title() +
           QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace corvask
