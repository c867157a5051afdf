/*
 * Commits, amends, pushes and takes back commits, with the commit box in the review state as the
 * shared meeting point. Its message and amend switch feed commit(), which clears both on success,
 * while loadAmendMessage and undoLastCommit fill an empty box from the last commit. commitAndPush
 * builds on commit() and pushes only if that returned true.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/git_pool.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"

#include <utility>

namespace corvask {

QCoro::Task<bool> RepositoryModel::commit() {
    // Trimmed first, so a message of nothing but spaces counts as empty and no git command is
    // started.
    const QString message = m_reviewState->commitMessage().trimmed();
    if (message.isEmpty()) co_return false;
    // The switch may change while git runs; this commit keeps what it was.
    const bool amending = m_reviewState->amend();
    // After the commit those lines are no longer staged.
    const QList<ReviewNote> settled = m_reviewState->notesInStagedChanges();
    QCoro::Task<bool> running = runOperation(
        amending ? QString::fromUtf8("Amend") : QString::fromUtf8("Commit"),
        [message, amending](const Repository& repository) { repository.commit(message, amending); });
    // On failure the message, the amend switch and the notes stay as they were, ready for another
    // try.
    if (!co_await running) co_return false;
    m_reviewState->setCommitMessage(QString());
    m_reviewState->setAmend(false);
    setNotice(amending ? QString::fromUtf8("Amended the last commit.")
                       : QString::fromUtf8("Committed to ") +
                             m_branchState->branch().value_or(QString::fromUtf8("HEAD")) + QLatin1Char('.'));
    resolveNotes(settled);
    co_return true;
}

// Does nothing while the amend switch is on. An empty message also ends it before the push, since
// commit() then returns false.
QCoro::Task<> RepositoryModel::commitAndPush() {
    if (m_reviewState->amend()) co_return;
    QCoro::Task<bool> committing = commit();
    if (!co_await committing) co_return;
    QCoro::Task<bool> pushing = runNetworkOperation(
        QString::fromUtf8("Push"), [](const Repository& repository) { repository.pushCurrentBranch(); });
    // A failed push leaves the commit's notice beside its error.
    if (co_await pushing)
        setNotice(QString::fromUtf8("Committed and pushed ") +
                  m_branchState->branch().value_or(QString::fromUtf8("HEAD")) + QLatin1Char('.'));
}

QCoro::Task<> RepositoryModel::loadAmendMessage() {
    // Acts only with the amend switch on and an empty box, so typed text is not replaced.
    if (!m_reviewState->amend() || !m_reviewState->commitMessage().isEmpty()) co_return;
    const Repository repository(m_worktreeState->selectedPath());
    auto reading = onGitPool(this, [repository] { return repository.lastCommitMessage(); });
    const std::optional<QString> message = co_await reading;
    if (message) m_reviewState->setCommitMessage(*message);
}

QCoro::Task<> RepositoryModel::undoLastCommit() {
    const Repository repository(m_worktreeState->selectedPath());
    auto reading = onGitPool(this, [repository] { return repository.lastCommitMessage(); });
    // The message must be read before the undo. With commits A and then B, reading afterwards
    // would give A's message instead of B's.
    const std::optional<QString> message = co_await reading;
    QCoro::Task<bool> running = runOperation(QString::fromUtf8("Undo commit"),
                                             [](const Repository& worktree) { worktree.undoLastCommit(); });
    if (!co_await running) co_return;
    // Committing again reuses the message, unless the box already holds one.
    if (m_reviewState->commitMessage().isEmpty() && message) m_reviewState->setCommitMessage(*message);
    setNotice(QString::fromUtf8("The last commit was taken back. Its changes are staged."));
}

} // namespace corvask
