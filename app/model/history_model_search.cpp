#include "app/model/history_model.h"

#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"
#include "kit/history/log_walk.h"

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
    if (!m_repository || !m_hasMore || m_pageError || m_isLoading || m_isPaging || isSearching()) co_return;
    QPointer<HistoryModel> self(this);
    m_isPaging = true;
    const Repository repository = *m_repository;
    const Scope scope = m_scope;
    const std::optional<QString> file = m_file;
    const QString query = m_query;
    const int skip = int(m_commits.size());
    const quint64 loadGeneration = m_loadGeneration;
    const quint64 publishGeneration = m_publishGeneration;
    // The walk goes on only from the very list it gave; a list changed since reads with a skip.
    std::shared_ptr<LogWalk> walk = m_walkTaken == skip ? m_walk : nullptr;
    const bool withGraph = !file;
    const bool continuesGraph = m_rows.size() == skip;
    const bool withRows = withGraph && continuesGraph;
    GraphLanes lanes = continuesGraph ? m_lanes : GraphLanes();

    std::optional<LogPage> page;
    std::optional<QString> failure;
    std::optional<PreparedPage> prepared = std::exchange(m_preparedPage, std::nullopt);
    const bool takenAhead = prepared && walk && prepared->walk.lock() == walk;
    // A walk that went on from another list gives no page of this one.
    if (takenAhead && prepared->skip != skip) walk = nullptr;
    if (takenAhead && walk) {
        // Taken while the last page was shown; only a page git has not printed yet keeps the user waiting.
        if (!prepared->page.isFinished()) setIsLoading(true);
        PoolCall<LogPage> preparedRead(prepared->page, this, true);
        try {
            page = co_await preparedRead;
        } catch (const std::exception& error) {
            failure = errorDescription(error);
        }
        if (page && withRows != prepared->withRows) {
            page->rows.clear();
            if (withRows) placeRows(*page, page->commits, lanes);
        }
    } else if (walk && walk->hasPage(pageSize)) {
        // The walk read this page while the last one was shown: taking it and laying out its rows is
        // quicker than a round trip through the pool.
        page = readPage(repository, scope, file, skip, walk, withRows, lanes);
    } else {
        // Only a page that keeps the user waiting shows as loading: announcing one taken at once
        // would lay the list out twice more for nothing.
        setIsLoading(true);
        auto pageRead = onGitPool(this, [repository, scope, file, skip, walk, withRows, lanes] {
            return readPage(repository, scope, file, skip, walk, withRows, lanes);
        });
        try {
            page = co_await pageRead;
        } catch (const std::exception& error) {
            failure = errorDescription(error);
        }
    }
    if (!self) co_return;
    m_isPaging = false;
    if (walk && walk->stopped()) {
        setIsLoading(false);
        co_return;
    }
    // A page is appended only onto the very list it continues: same worktree, scope, file and search,
    // no reload published meanwhile, and no commit added or removed since it was read.
    if (loadGeneration != m_loadGeneration || publishGeneration != m_publishGeneration || scope != m_scope ||
        file != m_file || query != m_query || skip != m_commits.size()) {
        setIsLoading(false);
        co_return;
    }
    if (!page) {
        // Shown once; asking again right away would fail the same way. A walk that failed stays failed:
        // a retry reads the page on its own.
        if (walk && walk == m_walk) dropWalk(std::exchange(m_walk, nullptr));
        assign(m_pageError, failure, &HistoryModel::pageErrorChanged);
        setIsLoading(false);
        co_return;
    }
    const qsizetype pageLength = page->commits.size();
    m_commits.append(page->commits);
    if (walk) m_walkTaken = m_commits.size();
    Q_EMIT commitsChanged();
    if (withGraph && continuesGraph) {
        const int pageLanes = std::max(m_graphLanes, widestLanes(page->rows));
        m_rows.append(std::move(page->rows));
        m_lanes = std::move(page->lanes);
        Q_EMIT rowsChanged();
        assign(m_graphLanes, pageLanes, &HistoryModel::graphLanesChanged);
    } else {
        // Over every loaded commit, so lanes run on across the page boundary.
        setGraph(withGraph);
    }
    assign(m_hasMore, pageLength == pageSize, &HistoryModel::hasMoreChanged);
    setIsLoading(false);
    prepareNextPage();
}

QCoro::Task<> HistoryModel::retryPage() {
    assign(m_pageError, std::optional<QString>(), &HistoryModel::pageErrorChanged);
    QCoro::Task<> paging = loadMore();
    co_await paging;
}

} // namespace corvask
