/*
 * Offers the operations as free functions on a RepositoryModel: two coroutines read and give an
 * empty optional on failure, two run a git operation, and one plain function sends the agent a
 * text.
 */
#pragma once

#include "app/model/commit_selection.h"
#include "kit/history/commit.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"
#include "kit/history/rebase_step.h"

#include <QCoroTask>
#include <optional>

namespace corvask {

class RepositoryModel;

// The repository model's cherry-pick, revert and interactive-rebase operations as the sheets call
// them, over the model's operation frame.
namespace HistoryOperations {

QCoro::Task<std::optional<CommitOperationPreview>>
commitOperationPreview(RepositoryModel* model, CommitOperation operation, CommitSelection selection);
// The arguments are passed by value since a coroutine's body may go on after the caller's own are
// gone. model is a plain pointer used again after the first wait, so it has to outlive the task.
QCoro::Task<> runCommitOperation(RepositoryModel* model, CommitOperation operation, CommitSelection selection,
                                 bool commit, bool combine);
void askAgentToApplyCommits(RepositoryModel* model, CommitOperation operation,
                            const CommitSelection& selection, const std::optional<QStringList>& conflicts);
QCoro::Task<std::optional<QList<Commit>>> interactiveRebaseCommits(RepositoryModel* model, Commit base);
QCoro::Task<> interactiveRebase(RepositoryModel* model, QString base, QList<RebaseStep> steps,
                                int commitCount);

} // namespace HistoryOperations

} // namespace corvask
