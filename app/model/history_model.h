#pragma once

#include "app/model/branch_sheet.h"
#include "app/model/history_file_tab.h"
#include "app/model/history_scope.h"
#include "kit/git/diff_syntax.h"
#include "kit/git/file_diff.h"
#include "kit/git/repository.h"
#include "kit/history/blame.h"
#include "kit/history/branch_ref.h"
#include "kit/history/commit.h"
#include "kit/history/commit_comparison.h"
#include "kit/history/commit_log.h"
#include "kit/history/commit_signature.h"
#include "kit/history/graph_lanes.h"
#include "kit/history/graph_row.h"
#include "kit/history/stash.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace corvask {

class RepositoryState;
class LogWalk;

// The history pane's model, one per repository model: the log of a scope or a search with its graph,
// the branch facts, the stashes, the selected commit or stash with its detail, a comparison of two
// commits, one file's history and blame, and the sheet over the pane. Lives on the main thread; every
// field notifies only on a real change, except the sheet, the syntax, and the comparison and its ends.
// Loads that can go stale carry a generation of their kind and are dropped when it moved on.
class HistoryModel : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static HistoryModel* of(const RepositoryState& state);

    using Scope = HistoryScope;
    enum class SearchTarget : quint8 { commits, code };
    using FileTab = HistoryFileTab;
    enum class ComparisonRole : quint8 { from, to, between };
    struct ComparisonEnds {
        Commit from; // the older
        Commit to;
        friend bool operator==(const ComparisonEnds&, const ComparisonEnds&) = default;
    };

    // Commits in one page of the log, and the least a reload reads.
    static constexpr int pageSize = 300;
    // People named in the blame's shares; the rest count as others.
    static constexpr int namedPeople = 3;

    explicit HistoryModel(QObject* parent = nullptr);
    ~HistoryModel() override;

    // --- loading ---
    // Points the history at a worktree (a new path resets scope, search, file, log and selection) and
    // reloads; with a file open, its blame too.
    QCoro::Task<> load(Repository repository, QString worktreePath, std::optional<QString> base);
    // Points the history at a worktree as `load` does, without reading anything.
    void pointAt(Repository repository, QString worktreePath, std::optional<QString> base);
    // Reads the log of the scope, search and file (at least as many commits as are loaded) with the
    // commits not in the base and publishes it; then reads and publishes the branch facts and the
    // stashes. `isLoading` ends with the log. A failed log read sets `errorMessage` only.
    QCoro::Task<> reload();
    // How many reloads have started: one started after a change was seen has read that change.
    quint64 reloadsStarted() const { return m_reloadGeneration; }
    // The history went out of sight: its log reads stop (git with them) and what was read ahead goes.
    // The list and the selection stay; paging on reads afresh.
    void stopReading();
    // The query holds more than horizontal white space.
    bool isSearching() const;
    // The commits listed answer the search as it stands (or, with none, are a plain log). While an
    // edited or ended search is still being read, they are the former list and count for nothing.
    bool listAnswersSearch() const;

    // --- selection ---
    // Shows the commit's detail (diff, then signature, then syntax), or none. Selecting the shown commit
    // again, with no stash or comparison over it, does nothing.
    void select(const std::optional<Commit>& commit);
    // The selected commit's changes to the open file (by new or old path); all of them when none match.
    QList<FileDiff> fileDiff() const;
    // Leaves the file's history, reloads the whole log and selects the commit.
    QCoro::Task<> closeFile(std::optional<Commit> commit);
    // A different scope empties the log and reloads it.
    QCoro::Task<> setScope(Scope scope);
    void swapComparison();
    void clearComparison();
    // The trimmed query of a code search; none otherwise.
    std::optional<QString> codeQuery() const;

    // --- search and paging ---
    // Stores the text and reloads once the typing has paused for the search delay.
    void search(const QString& text);
    void setSearchTarget(SearchTarget target);
    // Appends the next page of the plain log, taken from the walk the last reload started. A failure
    // is kept in `pageError`, and no page is read again until the next reload or `retryPage`.
    QCoro::Task<> loadMore();
    // Forgets the failed page and reads it again.
    QCoro::Task<> retryPage();
    // The pause after the last edit before a search runs (tests shorten it).
    void setSearchDelay(std::chrono::milliseconds delay);

    // --- comparison, stashes, navigation ---
    // Compares the commit with the selected one (a command-click), or ends or narrows the comparison.
    void compare(const Commit& commit);
    QCoro::Task<> loadComparison(Commit from, Commit to);
    std::optional<ComparisonRole> comparisonRole(const QString& hash) const;
    void selectStash(const Stash& stash);
    // Selects the commit, from the log when listed, else read alone.
    QCoro::Task<> showCommit(QString hash);
    // Moves the selection by delta rows, clamped to the log; with no listed selection, to the first.
    void moveSelection(int delta);
    std::optional<LineTokens> syntaxTokens(const QString& path, const DiffLine& line) const;

    // --- file history and blame ---
    // Shows the file's own log, read at once: a log still being read for the list it replaces stops.
    QCoro::Task<> showFile(QString path, FileTab tab, std::optional<int> line);
    // Reads the open file's blame and shares; reports through `blame`, `shares` and `blameError`.
    QCoro::Task<> loadBlame();

    // --- fields ---
    const Scope& scope() const { return m_scope; }
    const CommitLog& commits() const { return m_commits; }
    // Empties or replaces the log, as an operation does before it reloads.
    void setCommits(const CommitLog& commits);
    const QList<GraphRow>& rows() const { return m_rows; }
    int graphLanes() const { return m_graphLanes; }
    const QSet<QString>& notInBase() const { return m_notInBase; }
    const std::optional<QString>& base() const { return m_base; }
    const QStringList& localBranches() const { return m_localBranches; }
    const QList<BranchRef>& refs() const { return m_refs; }
    // The refs have been read at least once; until then their counts are unknown, not zero.
    bool refsKnown() const { return m_refsKnown; }
    const std::optional<CommitSignature>& signature() const { return m_signature; }
    const QSet<QString>& merged() const { return m_merged; }
    const std::optional<BranchSheet>& sheet() const { return m_sheet; }
    // Always tells the pane.
    void setSheet(const std::optional<BranchSheet>& sheet);
    const std::optional<QString>& file() const { return m_file; }
    FileTab fileTab() const { return m_fileTab; }
    void setFileTab(FileTab tab);
    const std::optional<Blame>& blame() const { return m_blame; }
    const QList<AuthorShare>& shares() const { return m_shares; }
    const std::optional<QString>& blameError() const { return m_blameError; }
    const std::optional<int>& targetLine() const { return m_targetLine; }
    void setTargetLine(const std::optional<int>& line);
    const std::optional<QString>& yourEmail() const { return m_yourEmail; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<QString>& pageError() const { return m_pageError; }
    bool isLoading() const { return m_isLoading; }
    const QString& query() const { return m_query; }
    SearchTarget searchTarget() const { return m_searchTarget; }
    const std::optional<Commit>& selectedCommit() const { return m_selectedCommit; }
    const QList<FileDiff>& diff() const { return m_diff; }
    const std::optional<Commit>& comparedCommit() const { return m_comparedCommit; }
    const std::optional<ComparisonEnds>& comparisonEnds() const { return m_comparisonEnds; }
    const std::optional<CommitComparison>& comparison() const { return m_comparison; }
    // The comparison's read failed; the detail shows that, not an empty comparison.
    bool comparisonFailed() const { return m_comparisonFailed; }
    const QList<Stash>& stashes() const { return m_stashes; }
    const std::optional<Stash>& selectedStash() const { return m_selectedStash; }
    const std::optional<StashContents>& stashContents() const { return m_stashContents; }
    // The selected stash's contents could not be read; they are not shown as empty.
    bool stashContentsFailed() const { return m_stashContentsFailed; }
    bool isLoadingDiff() const { return m_isLoadingDiff; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QHash<QString, DiffSyntax>& syntax() const { return m_syntax; }
    const std::optional<QString>& scrollTarget() const { return m_scrollTarget; }
    void setScrollTarget(const std::optional<QString>& target);
    const QSet<QString>& collapsedFiles() const { return m_collapsedFiles; }
    void setCollapsedFiles(const QSet<QString>& files);
    // What the history was pointed at: the worktree's repository and its path.
    const Repository* repository() const { return m_repository ? &*m_repository : nullptr; }
    const std::optional<QString>& worktree() const { return m_worktree; }

  Q_SIGNALS:
    void scopeChanged();
    void commitsChanged();
    void rowsChanged();
    void graphLanesChanged();
    void notInBaseChanged();
    void baseChanged();
    void localBranchesChanged();
    void refsChanged();
    void signatureChanged();
    void mergedChanged();
    void sheetChanged();
    void fileChanged();
    void fileTabChanged();
    void blameChanged();
    void sharesChanged();
    void blameErrorChanged();
    void targetLineChanged();
    void hasMoreChanged();
    void pageErrorChanged();
    void isLoadingChanged();
    void queryChanged();
    void searchTargetChanged();
    void selectedCommitChanged();
    void diffChanged();
    void comparedCommitChanged();
    void comparisonEndsChanged();
    void comparisonChanged();
    void comparisonFailedChanged();
    void stashesChanged();
    void selectedStashChanged();
    void stashContentsChanged();
    void stashContentsFailedChanged();
    void isLoadingDiffChanged();
    void errorMessageChanged();
    void syntaxChanged();
    void scrollTargetChanged();
    void collapsedFilesChanged();

  private:
    // Stores the value and tells observers, only when it differs from the stored one.
    template <typename T, typename U> bool assign(T& field, U&& value, void (HistoryModel::*changed)()) {
        if (field == value) return false;
        field = std::forward<U>(value);
        Q_EMIT(this->*changed)();
        return true;
    }
    // The rest of a file's first page, appended as git finds it; false when the list it was appending
    // to is no longer the one shown.
    QCoro::Task<bool> appendArrivals(int limit);
    // The log again, and the open file's blame beside or after it.
    QCoro::Task<> reloadWithBlame();
    // A page of the log with its graph rows, and the lanes after them.
    struct LogPage {
        CommitLog commits;
        QList<GraphRow> rows;
        GraphLanes lanes;
        std::shared_ptr<LogWalk> walk;
    };
    // Lays the rows of the page's commits out on the lanes (on a worker: a long page's rows take a
    // while), from the commits as read when they are at hand rather than from the page's log.
    template <typename Commits>
    static void placeRows(LogPage& page, const Commits& commits, GraphLanes lanes) {
        page.rows.reserve(commits.size());
        for (const Commit& commit : commits)
            page.rows.append(GraphRow::next(commit, lanes));
        page.lanes = std::move(lanes);
    }
    // Lets a walk go where stopping its git keeps no one waiting.
    static void dropWalk(std::shared_ptr<LogWalk> walk);
    // The page after `skip` commits, from the walk when there is one, else read with a skip; with its
    // rows laid out on the lanes when asked.
    static LogPage readPage(const Repository& repository, const Scope& scope,
                            const std::optional<QString>& file, int skip,
                            const std::shared_ptr<LogWalk>& walk, bool withRows, GraphLanes lanes);
    // Reads the walk's next page and lays out its rows on the pool while the user looks at this one.
    void prepareNextPage();
    // Columns the widest row needs; 1 for none.
    static int widestLanes(const QList<GraphRow>& rows);
    // The graph of the loaded commits, or none.
    void setGraph(bool withGraph);
    void setGraphRows(QList<GraphRow> rows, GraphLanes lanes);
    void setIsLoading(bool value);
    void clearStashSelection();
    // No blame, no shares, and why.
    void failBlame(const QString& description);
    // Keeps the selected commit when the log lists it, else selects the log's first commit when
    // nothing is selected or a search is on.
    void reconcileCommitSelection();
    void takeKeptForFile();
    QCoro::Task<> loadDiff(Repository repository, Commit commit, quint64 generation);
    QCoro::Task<> orderAndCompare(Repository repository, Commit selected, Commit clicked);
    QCoro::Task<> loadStash(Repository repository, Stash stash, quint64 generation);
    QCoro::Task<> runSearch(quint64 generation);

    Scope m_scope = Scope::head();
    CommitLog m_commits;
    QList<GraphRow> m_rows;
    int m_graphLanes = 1;
    QSet<QString> m_notInBase;
    std::optional<QString> m_base;
    QStringList m_localBranches;
    QList<BranchRef> m_refs;
    bool m_refsKnown = false;
    std::optional<CommitSignature> m_signature;
    QSet<QString> m_merged;
    std::optional<BranchSheet> m_sheet;
    std::optional<QString> m_file;
    FileTab m_fileTab = FileTab::blame;
    std::optional<Blame> m_blame;
    QList<AuthorShare> m_shares;
    std::optional<QString> m_blameError;
    std::optional<int> m_targetLine;
    std::optional<QString> m_yourEmail;
    bool m_hasMore = false;
    std::optional<QString> m_pageError;
    bool m_isLoading = false;
    QString m_query;
    SearchTarget m_searchTarget = SearchTarget::commits;
    // The search the listed commits were read for, its query trimmed; none for a plain log.
    using ListedSearch = std::optional<std::pair<QString, SearchTarget>>;
    ListedSearch m_listedSearch;
    ListedSearch currentSearch() const;
    std::optional<Commit> m_selectedCommit;
    QList<FileDiff> m_diff;
    std::optional<Commit> m_comparedCommit;
    std::optional<ComparisonEnds> m_comparisonEnds;
    std::optional<CommitComparison> m_comparison;
    bool m_comparisonFailed = false;
    QList<Stash> m_stashes;
    std::optional<Stash> m_selectedStash;
    std::optional<StashContents> m_stashContents;
    bool m_stashContentsFailed = false;
    bool m_isLoadingDiff = false;
    std::optional<QString> m_errorMessage;
    QHash<QString, DiffSyntax> m_syntax;
    std::optional<QString> m_scrollTarget;
    QSet<QString> m_collapsedFiles;
    std::optional<Repository> m_repository;
    std::optional<QString> m_worktree;

    // A new task of a kind moves its generation on; an older task of that kind publishes nothing.
    quint64 m_diffGeneration = 0;
    quint64 m_comparisonGeneration = 0;
    quint64 m_stashGeneration = 0;
    quint64 m_searchGeneration = 0;
    // Moves on with each worktree switch, so a read of another worktree never publishes here.
    quint64 m_loadGeneration = 0;
    // Moves on with each reload begun: only the latest one ends the loading.
    quint64 m_reloadGeneration = 0;
    // Moves on with each published reload, so a page read before it is not appended onto its list.
    quint64 m_publishGeneration = 0;
    bool m_isPaging = false;
    // The walk the plain log's pages come from, and how many of the listed commits it gave; a list
    // changed otherwise reads its pages with a skip.
    std::shared_ptr<LogWalk> m_walk;
    qsizetype m_walkTaken = 0;
    // The walk's next page, taken on the pool once the last one was listed. While it runs, nothing else
    // takes from that walk.
    struct PreparedPage {
        std::weak_ptr<LogWalk> walk;
        qsizetype skip = 0;
        bool withRows = false;
        QFuture<LogPage> page;
    };
    std::optional<PreparedPage> m_preparedPage;
    // A commit kept over a file's history that git had not listed yet when its first rows came, and
    // the file's newest commit shown meanwhile: the kept one comes back if it arrives while that one
    // is still the selection.
    struct KeptForFile {
        QString file, wanted, standIn;
    };
    std::optional<KeptForFile> m_keptForFile;
    // The walk of the reload still reading, if any.
    std::weak_ptr<LogWalk> m_readingWalk;
    // The lanes after the last graph row, so a page's rows continue them.
    GraphLanes m_lanes;
    QTimer m_searchTimer;
};

} // namespace corvask
