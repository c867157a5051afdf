/*
 * Switches the window between history and review, and works out which revision the review compares
 * against. The mode switches write shared state in the review state and the presentation, which
 * decide together what is shown. Loading an image's two versions builds on the base revision: the
 * old side is read from it, the new side from the index or the worktree.
 */
#include "app/model/repository_model.h"

#include "app/model/diff_section.h"
#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_file.h"
#include "app/model/worktree_state.h"

namespace corvask {

void RepositoryModel::showFileHistory(const QString& path, HistoryFileTab tab, std::optional<int> line) {
    // Must come before the next line, which sets isReviewing to true; read after it, the flag
    // would be true even when history was not opened over a review.
    m_presentation->setHistoryOpenedOverReview(m_reviewState->isReviewing());
    m_reviewState->setIsReviewing(true);
    m_presentation->setShowsHistory(true);
    // The file's own log starts at once: the whole log's walk, which the file's list never shows, is
    // not waited for, nor read at all.
    m_history->pointAt(historyRepository(), m_worktreeState->selectedPath(), m_reviewState->base());
    m_history->showFile(path, tab, line);
}

void RepositoryModel::compare(DiffScope scope) {
    m_reviewState->setIsReviewing(true);
    m_presentation->setShowsHistory(false);
    setScope(scope);
}

QCoro::Task<> RepositoryModel::reviewSinceCommit(Commit commit) {
    m_presentation->setShowsHistory(false);
    m_reviewState->setIsReviewing(true);
    QCoro::Task<> choosing =
        setRoundView(RoundView::sinceCommit(CommitSummary{commit.shortHash(), commit.subject, commit.date}));
    co_await choosing;
}

void RepositoryModel::askToClearRounds() {
    // With no rounds there is nothing to confirm, so the mode is left as it is.
    if (m_reviewState->rounds().isEmpty()) return;
    m_reviewState->setIsReviewing(true);
    m_presentation->setConfirmsClearRounds(true);
}

// Picks by precedence: a chosen round's tree, then a chosen commit's hash, then for branch scope
// the merge base with the base branch, else HEAD. With a round chosen, branch scope has no effect.
QCoro::Task<QString> RepositoryModel::baseRevision() {
    if (const Round* round = m_reviewState->roundView().round()) co_return round->tree;
    if (const CommitSummary* commit = m_reviewState->roundView().commit()) co_return commit->hash;
    const std::optional<QString> base = m_reviewState->base();
    if (m_reviewState->scope() != DiffScope::branch || !base) co_return QString::fromUtf8("HEAD");
    const Repository repository(m_worktreeState->selectedPath());
    auto reading = onGitPool(this, [repository, base] { return repository.mergeBase(*base); });
    const std::optional<QString> mergeBase = co_await reading;
    // No merge base found falls back to HEAD, so the caller gets a revision either way.
    co_return mergeBase.value_or(QString::fromUtf8("HEAD"));
}

QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<QByteArray>>>
RepositoryModel::loadImageVersions(QString path) {
    const Repository repository(m_worktreeState->selectedPath());
    // Both sides are chosen before the first wait, against the view that asked.
    const bool fromIndex = m_reviewState->scope() == DiffScope::staged && m_reviewState->roundView().isAll();
    QCoro::Task<QString> basing = baseRevision();
    const QString base = co_await basing;
    auto readingOld = onGitPool(this, [repository, path, base] { return repository.fileData(path, base); });
    const std::optional<QByteArray> old = co_await readingOld;
    std::optional<QByteArray> current;
    if (fromIndex) {
        auto readingIndex =
            onGitPool(this, [repository, path] { return repository.fileData(path, QString()); });
        current = co_await readingIndex;
    } else {
        auto readingWorktree = onGitPool(this, [worktree = m_worktreeState->selectedPath(), path] {
            return readWorktreeFile(worktree, path);
        });
        current = co_await readingWorktree;
    }
    // Either side may be empty on its own, and the caller has to handle each.
    co_return std::make_pair(old, current);
}

} // namespace corvask
