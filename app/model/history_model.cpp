#include "app/model/history_model.h"

#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"
#include "kit/history/log_walk.h"
#include "kit/history/spaces.h"

#include <QPointer>
#include <algorithm>

namespace corvask {

namespace {

constexpr std::chrono::milliseconds defaultSearchDelay{200};

// The commit carries the branch (checked out or not) or remote ref of that name.
bool isAt(const std::optional<Commit>& commit, const QString& ref) {
    return commit && std::any_of(commit->refs.cbegin(), commit->refs.cend(), [&](const CommitRef& each) {
               return each.kind != CommitRef::Kind::tag && each.kind != CommitRef::Kind::detachedHead &&
                      each.name == ref;
           });
}

} // namespace

int HistoryModel::widestLanes(const QList<GraphRow>& rows) {
    if (rows.isEmpty()) return 1;
    int lanes = 0;
    for (const GraphRow& row : rows)
        lanes = std::max(lanes, row.width);
    return lanes;
}

void HistoryModel::dropWalk(std::shared_ptr<LogWalk> walk) {
    // Stopping git can wait on it a moment; never on this thread.
    if (walk) gitPool().start([walk = std::move(walk)]() mutable { walk.reset(); });
}

HistoryModel::LogPage HistoryModel::readPage(const Repository& repository, const Scope& scope,
                                             const std::optional<QString>& file, int skip,
                                             const std::shared_ptr<LogWalk>& walk, bool withRows,
                                             GraphLanes lanes) {
    LogPage page;
    const QList<Commit> commits =
        walk ? walk->take(pageSize) : repository.log(scope.logScope(), file, pageSize, skip);
    if (withRows) placeRows(page, commits, std::move(lanes));
    page.commits = commits;
    return page;
}

void HistoryModel::prepareNextPage() {
    m_preparedPage.reset();
    if (!m_repository || !m_walk || !m_hasMore || m_walkTaken != m_commits.size()) return;
    const bool withRows = !m_file && m_rows.size() == m_commits.size();
    // Waits on the pool, not here, for a page git has not printed yet.
    QFuture<LogPage> page = QtConcurrent::run(
        &gitPool(), [repository = *m_repository, scope = m_scope, file = m_file, skip = int(m_commits.size()),
                     walk = m_walk, withRows, lanes = withRows ? m_lanes : GraphLanes()] {
            return readPage(repository, scope, file, skip, walk, withRows, lanes);
        });
    m_preparedPage = PreparedPage{m_walk, m_commits.size(), withRows, std::move(page)};
}

HistoryModel::HistoryModel(QObject* parent) : QObject(parent) {
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setTimerType(Qt::PreciseTimer);
    m_searchTimer.setInterval(defaultSearchDelay);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { runSearch(m_searchGeneration); });
}

HistoryModel::~HistoryModel() {
    // A page read ahead may hold the walk on: its git stops now all the same.
    if (m_walk) m_walk->stop();
    dropWalk(std::move(m_walk));
}

void HistoryModel::stopReading() {
    for (const std::shared_ptr<LogWalk>& walk : {m_readingWalk.lock(), m_walk})
        if (walk) walk->stop();
    dropWalk(std::exchange(m_walk, nullptr));
    m_walkTaken = 0;
    m_preparedPage.reset();
}

bool HistoryModel::isSearching() const {
    return !trimmedSpaces(m_query).isEmpty();
}

HistoryModel::ListedSearch HistoryModel::currentSearch() const {
    const QString query = trimmedSpaces(m_query).toString();
    return query.isEmpty() ? ListedSearch() : ListedSearch({query, m_searchTarget});
}

bool HistoryModel::listAnswersSearch() const {
    return m_listedSearch == currentSearch();
}

void HistoryModel::setCommits(const CommitLog& commits) {
    assign(m_commits, commits, &HistoryModel::commitsChanged);
}

void HistoryModel::setSheet(const std::optional<BranchSheet>& sheet) {
    m_sheet = sheet;
    Q_EMIT sheetChanged();
}

void HistoryModel::setFileTab(FileTab tab) {
    assign(m_fileTab, tab, &HistoryModel::fileTabChanged);
}

void HistoryModel::setTargetLine(const std::optional<int>& line) {
    assign(m_targetLine, line, &HistoryModel::targetLineChanged);
}

void HistoryModel::setScrollTarget(const std::optional<QString>& target) {
    assign(m_scrollTarget, target, &HistoryModel::scrollTargetChanged);
}

void HistoryModel::setCollapsedFiles(const QSet<QString>& files) {
    assign(m_collapsedFiles, files, &HistoryModel::collapsedFilesChanged);
}

void HistoryModel::setIsLoading(bool value) {
    assign(m_isLoading, value, &HistoryModel::isLoadingChanged);
}

void HistoryModel::setGraph(bool withGraph) {
    LogPage page;
    if (withGraph) placeRows(page, m_commits, {});
    setGraphRows(std::move(page.rows), std::move(page.lanes));
}

void HistoryModel::setGraphRows(QList<GraphRow> rows, GraphLanes lanes) {
    const int widestLane = widestLanes(rows);
    m_lanes = std::move(lanes);
    assign(m_rows, std::move(rows), &HistoryModel::rowsChanged);
    assign(m_graphLanes, widestLane, &HistoryModel::graphLanesChanged);
}

QCoro::Task<> HistoryModel::load(Repository repository, QString worktreePath, std::optional<QString> base) {
    pointAt(std::move(repository), std::move(worktreePath), std::move(base));
    QCoro::Task<> loading = reloadWithBlame();
    co_await loading;
}

void HistoryModel::pointAt(Repository repository, QString worktreePath, std::optional<QString> base) {
    if (m_worktree != worktreePath) {
        m_worktree = worktreePath;
        ++m_loadGeneration;
        assign(m_scope, Scope::head(), &HistoryModel::scopeChanged);
        assign(m_query, QString(), &HistoryModel::queryChanged);
        assign(m_file, std::optional<QString>(), &HistoryModel::fileChanged);
        assign(m_blame, std::optional<Blame>(), &HistoryModel::blameChanged);
        m_listedSearch.reset();
        setCommits({});
        setGraph(false);
        dropWalk(std::move(m_walk));
        m_walkTaken = 0;
        assign(m_pageError, std::optional<QString>(), &HistoryModel::pageErrorChanged);
        select(std::nullopt);
    }
    m_repository = std::move(repository);
    assign(m_base, std::move(base), &HistoryModel::baseChanged);
}

QCoro::Task<> HistoryModel::reload() {
    if (!m_repository) co_return;
    QPointer<HistoryModel> self(this);
    const Repository repository = *m_repository;
    const quint64 reloadGeneration = ++m_reloadGeneration;
    setIsLoading(true);
    const Scope scope = m_scope;
    const QString query = m_query;
    const std::optional<QString> file = m_file;
    const SearchTarget target = m_searchTarget;
    const quint64 loadGeneration = m_loadGeneration;
    const int limit = std::max(int(m_commits.size()), pageSize);
    const bool searching = isSearching();

    const bool withGraph = !searching && !file;
    // A newly shown file's first commits show as soon as git finds them; a reload of a list on screen
    // waits for as many as it lists, so that the list never shrinks while git walks again.
    const bool streams = file && m_commits.isEmpty();
    // The walk goes on in the background, so the pages after this one cost their parse alone.
    std::shared_ptr<LogWalk> walk =
        searching ? nullptr : std::shared_ptr<LogWalk>(LogWalk::start(repository, scope.logScope(), file));
    auto logRead =
        onGitPool(this, [repository, scope, query, file, target, limit, searching, withGraph, streams, walk] {
            LogPage page;
            if (searching && target == SearchTarget::code) {
                page.commits = repository.searchCode(scope.logScope(), query, file, pageSize);
            } else if (searching) {
                page.commits = repository.searchLog(scope.logScope(), query, file, pageSize);
            } else {
                page.walk = walk;
                // A file's commits lie far apart in the walk: the first of them shows at once.
                const QList<Commit> commits = streams ? walk->takeArrived(limit) : walk->take(limit);
                if (withGraph) placeRows(page, commits, {});
                page.commits = commits;
            }
            return page;
        });
    // The commits not in the base are read beside the log, since the log's sections need them.
    const std::optional<QString> base = m_base;
    const bool comparesBase = scope == Scope::head() && base;
    // A file's log starts at the file's last change, not at the head.
    std::shared_ptr<LogWalk> headWalk = file ? nullptr : walk;
    auto reachableRead = onGitPool(this, orEmpty([repository, comparesBase, base, headWalk] {
                                       if (!comparesBase) return QSet<QString>();
                                       // A head at the base's own tip has nothing the base lacks, and a
                                       // git beside the log's would slow the first page on a busy machine.
                                       if (headWalk && isAt(headWalk->first(), *base)) return QSet<QString>();
                                       return repository.hashesReachable(QStringLiteral("HEAD"), *base);
                                   }));
    m_readingWalk = walk;
    // The pool calls hold the walk; it must never end on this thread.
    walk.reset();
    headWalk.reset();
    LogPage page;
    std::optional<QString> failure;
    try {
        page = co_await logRead;
    } catch (const std::exception& error) {
        failure = errorDescription(error);
    }
    if (!self) co_return;
    // A read of a worktree the history has left says nothing about the one it shows now.
    if (failure && loadGeneration == m_loadGeneration) {
        assign(m_errorMessage, failure, &HistoryModel::errorMessageChanged);
        setIsLoading(false);
        co_return;
    }
    // A stopped walk ended early: its page is not the log.
    const bool stopped = page.walk && page.walk->stopped();
    if (failure || stopped || loadGeneration != m_loadGeneration || scope != m_scope || query != m_query ||
        file != m_file || target != m_searchTarget) {
        dropWalk(std::move(page.walk));
        if (reloadGeneration == m_reloadGeneration) setIsLoading(false);
        co_return;
    }
    QSet<QString> notInBase = co_await reachableRead;
    if (!self) {
        dropWalk(std::move(page.walk));
        co_return;
    }

    // The log shows as soon as it is read: the branch facts below can take seconds in a long history
    // (finding the merged branches walks it whole), and nothing in the log waits for them.
    const qsizetype count = page.commits.size();
    ++m_publishGeneration;
    dropWalk(std::exchange(m_walk, std::move(page.walk)));
    m_walkTaken = count;
    m_listedSearch = currentSearch();
    setCommits(page.commits);
    setGraphRows(std::move(page.rows), std::move(page.lanes));
    assign(m_notInBase, std::move(notInBase), &HistoryModel::notInBaseChanged);
    assign(m_pageError, std::optional<QString>(), &HistoryModel::pageErrorChanged);
    assign(m_errorMessage, std::optional<QString>(), &HistoryModel::errorMessageChanged);
    reconcileCommitSelection();
    if (file) {
        QCoro::Task<bool> arriving = appendArrivals(limit);
        if (!co_await arriving || !self) co_return;
    }
    if (!m_pageError)
        assign(m_hasMore, !isSearching() && m_commits.size() >= limit, &HistoryModel::hasMoreChanged);
    setIsLoading(false);
    prepareNextPage();

    // The local names are the refs' own, already newest first: a git of their own would run beside the
    // walk, which holds the whole history in memory until it has printed it.
    auto refsRead = onGitPool(this, orEmpty([repository] { return repository.branches(); }));
    QList<BranchRef> refs = co_await refsRead;
    if (!self) co_return;
    assign(m_localBranches, BranchRef::localNames(refs), &HistoryModel::localBranchesChanged);
    const bool firstRead = !std::exchange(m_refsKnown, true);
    if (!assign(m_refs, std::move(refs), &HistoryModel::refsChanged) && firstRead) Q_EMIT refsChanged();
    auto stashesRead = onGitPool(this, orEmpty([repository] { return repository.stashes(); }));
    QList<Stash> stashes = co_await stashesRead;
    if (!self) co_return;
    assign(m_stashes, std::move(stashes), &HistoryModel::stashesChanged);
    if (m_selectedStash) {
        const auto found = std::find_if(m_stashes.cbegin(), m_stashes.cend(), [&](const Stash& stash) {
            return stash.hash == m_selectedStash->hash;
        });
        if (found != m_stashes.cend()) {
            assign(m_selectedStash, std::optional<Stash>(*found), &HistoryModel::selectedStashChanged);
        } else {
            clearStashSelection();
            // With the stash gone and no commit selected, the log's first commit is.
            if (!m_selectedCommit) reconcileCommitSelection();
        }
    }
    QSet<QString> merged;
    if (m_base) {
        auto mergedRead =
            onGitPool(this, [repository, base = *m_base] { return repository.mergedBranchNames(base); });
        merged = co_await mergedRead;
        if (!self) co_return;
    }
    assign(m_merged, std::move(merged), &HistoryModel::mergedChanged);
}

QCoro::Task<bool> HistoryModel::appendArrivals(int limit) {
    QPointer<HistoryModel> self(this);
    const quint64 publishGeneration = m_publishGeneration;
    const quint64 reloadGeneration = m_reloadGeneration;
    const LogWalk* reading = m_walk.get();
    while (m_walk && m_commits.size() < limit) {
        // Only the pool holds the walk, so it never ends on this thread.
        auto arriving =
            onGitPool(this, [walk = std::weak_ptr(m_walk), count = limit - int(m_commits.size())] {
                const std::shared_ptr<LogWalk> held = walk.lock();
                return held ? held->takeArrived(count) : QList<Commit>();
            });
        QList<Commit> arrived;
        std::optional<QString> failure;
        try {
            arrived = co_await arriving;
        } catch (const std::exception& error) {
            failure = errorDescription(error);
        }
        if (!self || publishGeneration != m_publishGeneration) co_return false;
        if (m_walk.get() != reading) {
            // Stopped: the history went out of sight, or shows another file's log now.
            if (reloadGeneration == m_reloadGeneration) setIsLoading(false);
            co_return false;
        }
        if (failure) {
            // What was listed stays; the rest is read again on its own when asked.
            dropWalk(std::exchange(m_walk, nullptr));
            assign(m_pageError, failure, &HistoryModel::pageErrorChanged);
            assign(m_hasMore, true, &HistoryModel::hasMoreChanged);
            break;
        }
        if (arrived.isEmpty()) break;
        m_commits.append(arrived);
        m_walkTaken = m_commits.size();
        Q_EMIT commitsChanged();
        takeKeptForFile();
    }
    co_return true;
}

void HistoryModel::reconcileCommitSelection() {
    const std::optional<Commit> first =
        m_commits.isEmpty() ? std::nullopt : std::optional<Commit>(m_commits.first());
    const qsizetype listed = m_selectedCommit ? m_commits.indexOf(m_selectedCommit->hash) : -1;
    if (listed >= 0)
        assign(m_selectedCommit, std::optional<Commit>(m_commits.at(listed)),
               &HistoryModel::selectedCommitChanged);
    else if (!m_selectedCommit && !m_selectedStash)
        select(first);
    else if (isSearching())
        select(first);
    // A file's history shows only the file's commits: a kept one that did not touch it would put
    // another file's diff under the file's name. While git still walks, it may yet come.
    else if (m_file && m_selectedCommit) {
        if (m_walk && first) m_keptForFile = KeptForFile{*m_file, m_selectedCommit->hash, first->hash};
        select(first);
    }
}

void HistoryModel::takeKeptForFile() {
    if (!m_keptForFile) return;
    if (m_file != m_keptForFile->file || !m_selectedCommit ||
        m_selectedCommit->hash != m_keptForFile->standIn) {
        m_keptForFile.reset(); // the history moved on, or the user chose
        return;
    }
    const qsizetype wanted = m_commits.indexOf(m_keptForFile->wanted);
    if (wanted < 0) return;
    m_keptForFile.reset();
    select(m_commits.at(wanted));
}

void HistoryModel::clearStashSelection() {
    ++m_stashGeneration;
    assign(m_selectedStash, std::optional<Stash>(), &HistoryModel::selectedStashChanged);
    assign(m_stashContents, std::optional<StashContents>(), &HistoryModel::stashContentsChanged);
    assign(m_stashContentsFailed, false, &HistoryModel::stashContentsFailedChanged);
}

void HistoryModel::setSearchDelay(std::chrono::milliseconds delay) {
    m_searchTimer.setInterval(delay);
}

} // namespace corvask
