/*
 * Turns clicks and key moves in the history into a shown pair of commits, a shown stash or a new
 * selection, and reads what each needs. The reads run on the git pool over copied values, and each
 * coroutine checks that the model still exists before it touches a field. Comparison and stash
 * loads also take a generation, so a slower, older read publishes nothing. A stash and a
 * comparison replace each other: picking a stash clears the comparison, and a compare click over a
 * stash becomes a plain selection.
 */
#include "app/model/history_model.h"

#include "app/model/git_pool.h"

#include <QPointer>
#include <algorithm>

namespace corvask {

// With A selected and B compared, a click on B ends the comparison, a click on A ends it and
// selects B, and a click on C keeps A and compares it with C.
void HistoryModel::compare(const Commit& commit) {
    if (!m_selectedCommit || m_selectedStash) {
        select(commit);
        return;
    }
    if (m_comparedCommit && m_comparedCommit->hash == commit.hash) {
        clearComparison();
        return;
    }
    if (commit.hash == m_selectedCommit->hash) {
        if (!m_comparedCommit) return;
        // Copied because the commit must outlive the comparison it is taken from.
        const Commit other = *m_comparedCommit;
        clearComparison();
        select(other);
        return;
    }
    assign(m_comparedCommit, std::optional<Commit>(commit), &HistoryModel::comparedCommitChanged);
    if (!m_repository) return;
    // Both ends as they were at the click; kept by nothing, the loader decides which load publishes.
    orderAndCompare(*m_repository, *m_selectedCommit, commit);
}

// Takes its arguments by value: compare does not wait for it, so references could dangle once the
// first await suspends.
QCoro::Task<> HistoryModel::orderAndCompare(Repository repository, Commit selected, Commit clicked) {
    QPointer<HistoryModel> self(this);
    auto orderRead = onGitPool(this, [repository, selected = selected.hash, clicked = clicked.hash] {
        if (repository.isAncestor(selected, clicked)) return 1;
        if (repository.isAncestor(clicked, selected)) return -1;
        return 0;
    });
    const int order = co_await orderRead;
    if (!self) co_return;
    // Ancestry decides before dates, which can disagree with it. Only unrelated commits go by
    // date: selected at 10:00 and clicked at 09:00 gives order 0 and false, so the clicked one
    // becomes `from`. Equal dates put the selected one first.
    const bool selectedFirst = order > 0 || (order == 0 && selected.date <= clicked.date);
    QCoro::Task<> loading =
        selectedFirst ? loadComparison(selected, clicked) : loadComparison(clicked, selected);
    co_await loading;
}

QCoro::Task<> HistoryModel::loadComparison(Commit from, Commit to) {
    if (!m_repository) co_return;
    QPointer<HistoryModel> self(this);
    const Repository repository = *m_repository;
    // The new ends show at once and the former result goes, so the old comparison never stands
    // under the new pair while git reads.
    m_comparisonEnds = ComparisonEnds{from, to};
    Q_EMIT comparisonEndsChanged();
    m_comparison.reset();
    Q_EMIT comparisonChanged();
    assign(m_comparisonFailed, false, &HistoryModel::comparisonFailedChanged);
    const quint64 generation = ++m_comparisonGeneration;

    auto comparisonRead = onGitPool(
        this, [repository, from = from.hash, to = to.hash] { return repository.compare(from, to); });
    // Stays empty when the read throws, which is how a failure is told from a comparison without
    // changes.
    std::optional<CommitComparison> comparison;
    try {
        comparison = co_await comparisonRead;
    } catch (const std::exception&) {
    }
    if (!self || generation != m_comparisonGeneration) co_return;
    if (!m_comparisonEnds || m_comparisonEnds->from.hash != from.hash || m_comparisonEnds->to.hash != to.hash)
        co_return;
    // A failed read stays a failure: an empty comparison would claim the two commits have the same tree.
    if (!comparison) {
        assign(m_comparisonFailed, true, &HistoryModel::comparisonFailedChanged);
        co_return;
    }
    m_comparison = std::move(comparison);
    Q_EMIT comparisonChanged();
}

std::optional<HistoryModel::ComparisonRole> HistoryModel::comparisonRole(const QString& hash) const {
    if (!m_comparisonEnds) return std::nullopt;
    if (hash == m_comparisonEnds->from.hash) return ComparisonRole::from;
    if (hash == m_comparisonEnds->to.hash) return ComparisonRole::to;
    // Commits in between are known only once the comparison has loaded; until then just the two
    // ends have a role.
    if (m_comparison && m_comparison->between &&
        std::any_of(m_comparison->between->cbegin(), m_comparison->between->cend(),
                    [&](const Commit& commit) { return commit.hash == hash; }))
        return ComparisonRole::between;
    return std::nullopt;
}

void HistoryModel::selectStash(const Stash& stash) {
    clearComparison();
    // The commit's diff task finds no selected commit when it ends and stores nothing.
    assign(m_selectedCommit, std::optional<Commit>(), &HistoryModel::selectedCommitChanged);
    assign(m_selectedStash, std::optional<Stash>(stash), &HistoryModel::selectedStashChanged);
    assign(m_stashContents, std::optional<StashContents>(), &HistoryModel::stashContentsChanged);
    assign(m_stashContentsFailed, false, &HistoryModel::stashContentsFailedChanged);
    // Moves on even without a repository, so a read begun for an earlier stash cannot publish
    // under this one.
    const quint64 generation = ++m_stashGeneration;
    if (!m_repository) return;
    loadStash(*m_repository, stash, generation);
}

QCoro::Task<> HistoryModel::loadStash(Repository repository, Stash stash, quint64 generation) {
    QPointer<HistoryModel> self(this);
    auto contentsRead = onGitPool(this, [repository, stash] { return repository.stashContents(stash); });
    std::optional<StashContents> contents;
    try {
        contents = co_await contentsRead;
    } catch (const std::exception&) {
    }
    if (!self || generation != m_stashGeneration) co_return;
    if (!m_selectedStash || m_selectedStash->hash != stash.hash) co_return;
    // Shown as a failure, never as an empty stash that invites dropping it.
    if (!contents) {
        assign(m_stashContentsFailed, true, &HistoryModel::stashContentsFailedChanged);
        co_return;
    }
    assign(m_stashContents, std::move(contents), &HistoryModel::stashContentsChanged);
}

QCoro::Task<> HistoryModel::showCommit(QString hash) {
    if (const qsizetype listed = m_commits.indexOf(hash); listed >= 0) {
        select(m_commits.at(listed));
        co_return;
    }
    // A commit outside the loaded pages is read alone; the list is not extended, and an empty
    // result leaves the selection as it was.
    if (!m_repository) co_return;
    QPointer<HistoryModel> self(this);
    auto commitRead = onGitPool(this, orEmpty([repository = *m_repository, hash] {
                                    return repository.log(LogScope::ref(hash), std::nullopt, 1, 0);
                                }));
    const QList<Commit> found = co_await commitRead;
    if (!self || found.isEmpty()) co_return;
    select(found.first());
}

void HistoryModel::moveSelection(int delta) {
    if (m_commits.isEmpty()) return;
    // Makes current + delta zero when no listed commit is selected, so either direction lands on
    // the first row: delta -1 gives 1 - 1 = 0.
    qsizetype current = -delta;
    if (m_selectedCommit)
        if (const qsizetype listed = m_commits.indexOf(m_selectedCommit->hash); listed >= 0) current = listed;
    // With 5 commits, row 4 and delta 1, 5 is clamped to 4. The empty log has returned above,
    // since a clamp needs its upper bound not below 0.
    const qsizetype target = std::clamp<qsizetype>(current + delta, 0, m_commits.size() - 1);
    select(m_commits.at(target));
}

std::optional<LineTokens> HistoryModel::syntaxTokens(const QString& path, const DiffLine& line) const {
    const auto entry = m_syntax.constFind(path);
    if (entry == m_syntax.cend()) return std::nullopt;
    return entry->tokens(line);
}

} // namespace corvask
