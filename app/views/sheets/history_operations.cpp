/*
 * Runs cherry-picks, reverts and interactive rebases on the model's selected worktree, or words a
 * request for the agent to apply commits. The two readers build a Repository from the selected
 * path, work through onGitPool and turn an exception from the git call into an empty optional. The
 * two writers go through runOperation and, once it has ended, open the review if an operation is
 * still pending.
 */
#include "app/views/sheets/history_operations.h"

#include "app/model/git_pool.h"
#include "app/model/repository_model.h"
#include "kit/git/repository.h"
#include "kit/history/log_scope.h"
#include "kit/history/pending_operation.h"

namespace corvask::HistoryOperations {

QCoro::Task<std::optional<CommitOperationPreview>>
commitOperationPreview(RepositoryModel* model, CommitOperation operation, CommitSelection selection) {
    // The path and span are taken before the work is handed over, so the lambda has its own copies
    // and does not touch model.
    auto reading = onGitPool(
        model, [repository = Repository(model->selectedPath()), operation, span = selection.span()] {
            try {
                return std::optional(repository.commitOperationPreview(operation, span));
            } catch (...) {
                // The empty optional stands for a failed reading; the exception ends here instead
                // of reaching the awaiting caller.
                return std::optional<CommitOperationPreview>();
            }
        });
    co_return co_await reading;
}

QCoro::Task<> runCommitOperation(RepositoryModel* model, CommitOperation operation, CommitSelection selection,
                                 bool commit, bool combine) {
    const std::optional<QString> message =
        combine ? std::optional(RepositoryModel::commitOperationMessage(operation, selection)) : std::nullopt;
    const QString label =
        operation == CommitOperation::revert ? QString::fromUtf8("Revert") : QString::fromUtf8("Cherry-pick");
    QCoro::Task<bool> running = model->runOperation(
        label, [operation, span = selection.span(), commit, message](const Repository& repository) {
            repository.perform(operation, span, commit, message);
        });
    co_await running;
    // With commit true and nothing pending, no review opens; with commit false it opens whether or
    // not an operation is pending.
    if (!commit || model->pendingOperation()) {
        QCoro::Task<> opening = model->openReview();
        co_await opening;
    }
}

void askAgentToApplyCommits(RepositoryModel* model, CommitOperation operation,
                            const CommitSelection& selection, const std::optional<QStringList>& conflicts) {
    QString text = (operation == CommitOperation::revert ? QStringLiteral("Please revert ")
                                                         : QStringLiteral("Please cherry-pick ")) +
                   selection.title() + QStringLiteral(" in the worktree at ") + model->selectedPath() +
                   QLatin1Char('.');
    // Unknown conflicts (nullopt) and no conflicts (an empty list) both leave the sentence out, so
    // the request does not tell them apart.
    if (conflicts && !conflicts->isEmpty())
        text += QStringLiteral(" Expect conflicts in ") + conflicts->join(QStringLiteral(", ")) +
                QLatin1Char('.');
    model->sendRequest(text + QLatin1Char('\n'));
}

QCoro::Task<std::optional<QList<Commit>>> interactiveRebaseCommits(RepositoryModel* model, Commit base) {
    auto reading = onGitPool(model, [repository = Repository(model->selectedPath()), hash = base.hash] {
        try {
            // The range base..HEAD leaves out base itself and takes what HEAD reaches beyond it.
            QList<Commit> commits =
                repository.log(LogScope::ref(hash + QStringLiteral("..HEAD")), std::nullopt, 200, 0);
            // git's log starts with the newest commit, a rebase plan with the oldest.
            std::reverse(commits.begin(), commits.end());
            return std::optional(commits);
        } catch (...) {
            return std::optional<QList<Commit>>();
        }
    });
    co_return co_await reading;
}

QCoro::Task<> interactiveRebase(RepositoryModel* model, QString base, QList<RebaseStep> steps,
                                int commitCount) {
    Q_UNUSED(commitCount);
    QCoro::Task<bool> running = model->runOperation(
        QString::fromUtf8("Interactive rebase"),
        [base, steps](const Repository& repository) { repository.interactiveRebase(base, steps); });
    co_await running;
    if (model->pendingOperation()) {
        QCoro::Task<> opening = model->openReview();
        co_await opening;
    }
}

} // namespace corvask::HistoryOperations
