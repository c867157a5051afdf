/*
 * Previews a commit operation on the selected commits, runs it, or words it as a request for an
 * agent. A run goes through runLabelled to the pool, then reads the pending operation in the
 * history state to tell how it ended: finished, staged and waiting for a commit, stopped at
 * conflicts, or failed. The last two both arrive as a failure, so the pending state has to be read
 * after the run has ended.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/commit_selection.h"
#include "app/model/git_pool.h"
#include "app/model/history_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"
#include "kit/review/git_request.h"

namespace corvask {

QCoro::Task<std::optional<CommitOperationPreview>>
RepositoryModel::commitOperationPreview(CommitOperation operation, CommitSelection selection) {
    // The closure holds its own Repository and span, so selecting another worktree while the
    // preview is read does not redirect it.
    auto reading = onGitPool(this, orEmpty([repository = Repository(m_worktreeState->selectedPath()),
                                            operation, span = selection.span()] {
                                 return std::optional(repository.commitOperationPreview(operation, span));
                             }));
    co_return co_await reading;
}

QCoro::Task<> RepositoryModel::runCommitOperation(CommitOperation operation, CommitSelection selection,
                                                  bool commit, bool combine) {
    // Only a combined run gets a message made here; otherwise perform receives nullopt.
    const std::optional<QString> message =
        combine ? std::optional(commitOperationMessage(operation, selection)) : std::nullopt;
    const QString label = CommitOperations::label(operation);
    QCoro::Task<std::optional<QString>> running =
        runLabelled(label, m_worktreeState->selectedPath(),
                    [this, operation, span = selection.span(), commit, message](Repository repository) {
                        return callOnPool(std::move(repository),
                                          [operation, span, commit, message](const Repository& worktree) {
                                              worktree.perform(operation, span, commit, message);
                                          });
                    });
    // A value here is git's failure text, and none means success.
    const std::optional<QString> failure = co_await running;
    // Stopped at conflicts: the review says so instead of git.
    const bool leftPending = m_historyState->pendingOperation() == PendingOperation::commit(operation);
    // A failure that left nothing of this operation pending is a plain error. One that did is told
    // by the notice at the end.
    if (failure && !leftPending) setErrorMessage(failure);
    clearOperation();

    const QString title = selection.title();
    // Finished for good. Without a branch name the notice says HEAD.
    if (!failure && !m_historyState->pendingOperation()) {
        setNotice(CommitOperations::pastTense(operation) + QLatin1Char(' ') + title + QLatin1Char(' ') +
                  CommitOperations::placeWord(operation) + QLatin1Char(' ') +
                  m_branchState->branch().value_or(QString::fromUtf8("HEAD")) + QLatin1Char('.'));
        co_return;
    }
    // With commit false, a success that is still pending goes on as staged, and so does a failure
    // with leftPending set. A failure that left nothing pending has shown its error and ends here.
    if (!leftPending && (failure || commit)) co_return;
    m_presentation->setShowsHistory(false);
    m_reviewState->setIsReviewing(true);
    // What the operation left behind is not committed yet, so only the uncommitted scope shows it.
    QCoro::Task<> scoping = setScope(DiffScope::uncommitted);
    co_await scoping;
    const QString verb = CommitOperations::verb(operation);
    // A failure that gets this far has leftPending set, so it is a stop at conflicts.
    if (failure)
        setNotice(
            QString::fromUtf8("The ") + verb +
            QString::fromUtf8(" stopped at conflicts. Resolve them, or ask an agent, then commit. Abort ") +
            label + QString::fromUtf8(" puts the branch back."));
    else
        setNotice(QString::fromUtf8("The ") + verb + QString::fromUtf8(" of ") + title +
                  QString::fromUtf8(" is staged. Read it, then commit, or Abort ") + label +
                  QString::fromUtf8(" to put the branch back."));
}

// Describes one commit by hash and subject, or a range by its size and its older and newer ends.
// Only a single commit can set oneMerge; for a range it stays false.
void RepositoryModel::askAgentToApplyCommits(CommitOperation operation, const CommitSelection& selection,
                                             const std::optional<QStringList>& conflicts) {
    QString what;
    bool oneMerge = false;
    if (const Commit* commit = selection.commit()) {
        what = GitRequest::oneCommit(commit->hash, commit->subject);
        oneMerge = commit->isMerge();
    } else if (const CommitSelection::Range* range = selection.asRange()) {
        what = GitRequest::commitRange(range->commits.size(), range->older.hash, range->newer.hash);
    }
    sendRequest(GitRequest::applyCommits(operation, what, oneMerge, m_branchState->branch(),
                                         m_worktreeState->selectedPath(), conflicts));
}

} // namespace corvask
