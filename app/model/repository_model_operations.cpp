/*
 * Runs git work off the calling thread and reports how it went. The operation runners wrap a plain
 * call as a coroutine on a pool and pass it to runOperationSteps, which leaves the labelled run to
 * runLabelled and then shows the failure and clears the label. A failure travels as an exception
 * from the call and becomes message text in one place. The remaining methods forward to the status
 * object, delete branches, or word the notice after conflicts.
 */
#include "app/model/repository_model.h"

#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/network_pool.h"
#include "app/model/worktree_state.h"

#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"
#include "app/model/operation_status.h"
#include "kit/history/commit_operation.h"

namespace corvask {

// A null pool means the git pool. An exception from the call comes out at the wait, which is how
// runLabelled learns of a failure.
QCoro::Task<> RepositoryModel::callOnPool(Repository repository, std::function<void(const Repository&)> call,
                                          QThreadPool* pool) {
    auto running = onGitPool(
        this, [repository, call] { call(repository); }, pool ? *pool : gitPool());
    co_await running;
}

QCoro::Task<bool> RepositoryModel::runNetworkOperation(QString label,
                                                       std::function<void(const Repository&)> call) {
    QCoro::Task<bool> framed = runOperationSteps(std::move(label), [this, call](Repository repository) {
        return callOnPool(std::move(repository), call, &networkPool());
    });
    co_return co_await framed;
}

QCoro::Task<bool> RepositoryModel::runOperation(QString label, std::function<void(const Repository&)> call) {
    QCoro::Task<bool> framed = runOperationSteps(std::move(label), [this, call](Repository repository) {
        return callOnPool(std::move(repository), call);
    });
    co_return co_await framed;
}

// Returns true only when the steps finished without an exception. The error is set after
// runLabelled has refreshed, so it appears over the current state.
QCoro::Task<bool> RepositoryModel::runOperationSteps(QString label,
                                                     std::function<QCoro::Task<>(Repository)> steps) {
    QCoro::Task<std::optional<QString>> running =
        runLabelled(label, m_worktreeState->selectedPath(), std::move(steps));
    const std::optional<QString> failure = co_await running;
    if (failure) setErrorMessage(failure);
    clearOperation();
    co_return !failure;
}

// Hands back the failure text, or nothing on success, without showing it. The operation label is
// not cleared here either; the caller does both, as runOperationSteps does.
QCoro::Task<std::optional<QString>>
RepositoryModel::runLabelled(QString label, QString worktree,
                             std::function<QCoro::Task<>(Repository)> steps) {
    // The number ties this start to the gitWorkEnded signal below, so a listener can tell which
    // operation ended.
    const quint64 number = m_status->startOperation(label);
    // Operations never leave whitespace out, whatever the review shows.
    const Repository repository(worktree);
    std::optional<QString> failure;
    try {
        QCoro::Task<> work = steps(repository);
        co_await work;
    } catch (const std::exception& error) {
        failure = operationFailureMessage(label, error);
    }
    // A sheet waiting on git can go now; the window catches up with the refresh.
    Q_EMIT m_status->gitWorkEnded(number, !failure);
    // The snapshot shows what git left, before any text is shown.
    QCoro::Task<> refreshing = refresh();
    // Runs after a failure too, since an operation that stopped halfway may still have changed the
    // repository.
    co_await refreshing;
    co_return failure;
}

void RepositoryModel::clearOperation() {
    setOperation(std::nullopt);
}

void RepositoryModel::setOperation(const std::optional<QString>& label) {
    m_status->setOperation(label);
}

void RepositoryModel::setErrorMessage(const std::optional<QString>& message) {
    m_status->setErrorMessage(message);
}

void RepositoryModel::setLoadError(const std::optional<QString>& message) {
    m_status->setLoadError(message);
}

void RepositoryModel::setNotice(const std::optional<QString>& notice) {
    m_status->setNotice(notice);
}

// Deletes one branch at a time and stops at the first exception. If the second of three fails, the
// first stays deleted and the third is not tried.
QCoro::Task<> RepositoryModel::deleteEachBranch(Repository repository, QList<PinnedBranch> branches,
                                                bool force) {
    for (const PinnedBranch& branch : branches) {
        auto deleting = onGitPool(
            this, [repository, branch, force] { repository.deleteBranch(branch.name, branch.tip, force); });
        co_await deleting;
    }
}

// Reads the conflict count and pending operation as last loaded, so it has to follow a refresh to
// reflect the latest resolution. Without a pending operation the notice names no next step.
void RepositoryModel::conflictsResolvedNotice() {
    if (m_changesState->conflictCount() != 0) return;
    const QString resolved = QStringLiteral("All conflicts are resolved.");
    if (!m_historyState->pendingOperation()) {
        setNotice(resolved);
        return;
    }
    switch (m_historyState->pendingOperation()->kind()) {
    case PendingOperation::Kind::rebase:
        setNotice(resolved + QStringLiteral(" Continue the rebase."));
        return;
    case PendingOperation::Kind::merge:
        setNotice(resolved + QStringLiteral(" Commit to finish the merge."));
        return;
    case PendingOperation::Kind::commit:
        // A pending commit operation that does not say which kind it is gets worded as a revert.
        const CommitOperation operation =
            m_historyState->pendingOperation()->commitOperation().value_or(CommitOperation::revert);
        setNotice(resolved + QStringLiteral(" Commit to finish the ") + CommitOperations::verb(operation) +
                  QLatin1Char('.'));
        return;
    }
}

} // namespace corvask
