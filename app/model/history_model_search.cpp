#include "app/model/history_model.h"

#include "app/model/git_pool.h"

#include <QPointer>

namespace corvask {

void HistoryModel::search(const QString& text) {
    assign(m_query, text, &HistoryModel::queryChanged);
    // Every edit restarts the wait, so a burst of typing reloads once, after the last key.
    ++m_searchGeneration;
    m_searchTimer.start();
}

QCoro::Task<> HistoryModel::runSearch(quint64 generation) {
    if (generation != m_searchGeneration) co_return;
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

void HistoryModel::setSearchTarget(SearchTarget target) {
    if (!assign(m_searchTarget, target, &HistoryModel::searchTargetChanged)) return;
    if (isSearching()) search(m_query);
}

QCoro::Task<> HistoryModel::loadMore() {
    if (!m_repository || !m_hasMore || m_isLoading || m_isPaging || isSearching()) co_return;
    QPointer<HistoryModel> self(this);
    m_isPaging = true;
    setIsLoading(true);
    const Repository repository = *m_repository;
    const Scope scope = m_scope;
    const std::optional<QString> file = m_file;
    const QString query = m_query;
    const int skip = int(m_commits.size());
    const quint64 loadGeneration = m_loadGeneration;
    const quint64 publishGeneration = m_publishGeneration;

    auto pageRead = onGitPool(this, [repository, scope, file, skip] {
        return repository.log(scope.logScope(), file, pageSize, skip);
    });
    std::optional<QList<Commit>> page;
    try {
        page = co_await pageRead;
    } catch (const std::exception&) {
    }
    if (!self) co_return;
    m_isPaging = false;
    // A page is appended only onto the very list it continues: same worktree, scope, file and search,
    // no reload published meanwhile, and no commit added or removed since it was read.
    if (!page || loadGeneration != m_loadGeneration || publishGeneration != m_publishGeneration ||
        scope != m_scope || file != m_file || query != m_query || skip != m_commits.size()) {
        setIsLoading(false);
        co_return;
    }
    m_commits.append(*page);
    Q_EMIT commitsChanged();
    // Over every loaded commit, so lanes run on across the page boundary.
    setGraph(!file);
    assign(m_hasMore, page->size() == pageSize, &HistoryModel::hasMoreChanged);
    setIsLoading(false);
}

} // namespace corvask
