#include "app/model/repository_model_state.h"

#include "app/model/history_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"

namespace corvask {

QCoro::Task<> RepositoryModel::selectWorktree(QString path) {
    if (path == d->worktreeState->selectedPath()) co_return;
    // Everything of the last worktree goes before the first wait, so no view ever shows the new path
    // beside the old changes.
    d->worktreeState->setSelectedPath(path);
    d->reviewState->editedRecord().lastWorktree = path;
    saveRecord();
    assignRoundView(RoundView::all());
    d->reviewState->setSelection({});
    d->reviewState->setLastDiscard(std::nullopt);
    d->worktreeState->setChanges({});
    d->worktreeState->setGeneratedFiles({});
    d->historyState->setCommits({});
    m_presentation->setCollapsedFiles({});
    d->worktreeState->setChangesAreCurrent(false);
    d->reviewState->setDraftNote(std::nullopt);
    startWatching();
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

QCoro::Task<> RepositoryModel::openWorktree(QString path) {
    if (!d->worktreeState->hasLoaded()) {
        d->worktreeState->setPendingWorktree(path);
        co_return;
    }
    const auto listed = [this](const QString& path) {
        return std::any_of(d->worktreeState->worktrees().cbegin(), d->worktreeState->worktrees().cend(),
                           [&](const Worktree& worktree) { return worktree.path == path; });
    };
    if (!listed(path)) {
        QCoro::Task<> listing = reloadWorktrees();
        co_await listing;
        if (!listed(path)) co_return;
    }
    QCoro::Task<> selecting = selectWorktree(path);
    co_await selecting;
}

} // namespace corvask
