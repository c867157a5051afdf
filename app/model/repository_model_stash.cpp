#include "app/model/repository_model_state.h"

namespace corvask {

QCoro::Task<> RepositoryModel::popStash() {
    QCoro::Task<std::optional<QString>> running =
        runLabelled(QString::fromUtf8("Pop stash"), d->selectedPath, [this](Repository repository) {
            return callOnPool(std::move(repository), [](const Repository& worktree) { worktree.popStash(); });
        });
    const std::optional<QString> failure = co_await running;
    // Conflicts speak for themselves; git's text would only repeat them.
    if (failure && conflictCount() == 0) setErrorMessage(failure);
    clearOperation();
    if (!failure) co_return;
    QCoro::Task<> showing = showStashCollision();
    co_await showing;
}

QCoro::Task<> RepositoryModel::showStashCollision() {
    QCoro::Task<> scoping = setScope(DiffScope::uncommitted);
    co_await scoping;
    if (conflictCount() == 0) co_return;
    setErrorMessage(std::nullopt);
    setShowsHistory(false);
    setIsReviewing(true);
    setNotice(QString::fromUtf8("The stash collided with changes here. Resolve the conflicts, or ask an "
                                "agent. The stash stays in the list."));
}

} // namespace corvask
