/*
 * Switches the model from one worktree to another. Opening a path first makes sure that the
 * worktree is listed, then hands over to the selection, which empties the state of the last
 * worktree, starts watching and waits for a refresh to fill it again.
 */
#include "app/model/repository_model.h"

#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"

namespace corvask {

QCoro::Task<> RepositoryModel::selectWorktree(QString path) {
    // Selecting the current path again must not empty the state or refresh.
    if (path == m_worktreeState->selectedPath()) co_return;
    // Everything of the last worktree goes before the first wait, so no view ever shows the new path
    // beside the old changes.
    m_worktreeState->setSelectedPath(path);
    m_reviewState->editedRecord().lastWorktree = path;
    saveRecord();
    assignRoundView(RoundView::all());
    m_reviewState->setSelection({});
    m_reviewState->setLastDiscard(std::nullopt);
    m_changesState->setChanges({});
    m_changesState->setGeneratedFiles({});
    m_historyState->setCommits({});
    m_presentation->setCollapsedFiles({});
    m_changesState->setChangesAreCurrent(false);
    m_reviewState->setDraftNote(std::nullopt);
    startWatching();
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

QCoro::Task<> RepositoryModel::openWorktree(QString path) {
    // Before the first load the list cannot answer yet, so the path is only put down as pending.
    if (!m_changesState->hasLoaded()) {
        m_worktreeState->setPendingWorktree(path);
        co_return;
    }
    const auto listed = [this](const QString& path) {
        return std::any_of(m_worktreeState->worktrees().cbegin(), m_worktreeState->worktrees().cend(),
                           [&](const Worktree& worktree) { return worktree.path == path; });
    };
    // The worktree may be newer than the list, so an unknown path gets one reload. If it is still
    // not listed, the selection stays unchanged.
    if (!listed(path)) {
        QCoro::Task<> listing = reloadWorktrees();
        co_await listing;
        if (!listed(path)) co_return;
    }
    QCoro::Task<> selecting = selectWorktree(path);
    co_await selecting;
}

} // namespace corvask
