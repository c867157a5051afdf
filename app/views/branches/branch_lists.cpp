/*
 * Sorts refs and stashes into the lists the branches column shows for a filter. A first pass over
 * the refs ranks the local branches and gathers their names; the second needs that complete set to
 * leave out remote branches that have a local counterpart. The results point into the input lists,
 * which must stay alive and unchanged while they are used.
 */
#include "app/views/branches/branch_lists.h"

#include <algorithm>

namespace corvask {

bool BranchLists::matches(const QString& text, const QString& filter) {
    return filter.isEmpty() || text.contains(filter, Qt::CaseInsensitive);
}

std::optional<QString> BranchLists::baseWithoutOrigin(const std::optional<QString>& base) {
    if (!base) return std::nullopt;
    // "origin/main" becomes "main", while "upstream/main" stays whole; 7 is the length of the
    // prefix.
    return base->startsWith(QLatin1String("origin/")) ? base->mid(7) : *base;
}

BranchLists BranchLists::derive(const Inputs& inputs, const QString& filter) {
    BranchLists lists;
    const std::optional<QString> base = baseWithoutOrigin(inputs.base);
    QSet<QString> localNames;
    QSet<QString> remotes;
    QList<std::pair<int, const BranchRef*>> ranked;
    for (const BranchRef& ref : *inputs.refs) {
        if (ref.kind != BranchRef::Kind::local) continue;
        // Recorded before the filter, so a local branch that the filter hides still keeps its
        // remote counterpart out.
        localNames.insert(ref.name);
        const bool checkedOut = inputs.isCheckedOut && inputs.isCheckedOut(ref.name);
        const bool merged = inputs.merged->contains(ref.name);
        // Also independent of the filter. An unset base equals no name, so it exempts nothing.
        if (merged && ref.name != base && !checkedOut) lists.hasCleanUpCandidates = true;
        if (!matches(ref.name, filter)) continue;
        // With "dev" current and "main" the base, an unmerged "fix" gets 3 and a merged "old" gets
        // 4: dev, main, fix, old.
        const int rank = ref.name == inputs.currentBranch ? 0
                         : checkedOut                     ? 1
                         : ref.name == base               ? 2
                         : merged                         ? 4
                                                          : 3;
        ranked.append({rank, &ref});
    }
    // Stable, so branches of equal rank keep the order of the refs.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    lists.local.reserve(ranked.size());
    for (const auto& each : ranked)
        lists.local.append(each.second);

    for (const BranchRef& ref : *inputs.refs) {
        if (ref.kind == BranchRef::Kind::tag) {
            if (matches(ref.name, filter)) lists.tags.append(&ref);
            continue;
        }
        if (ref.kind != BranchRef::Kind::remote) continue;
        for (const QStringView piece : QStringView(ref.name).split(QLatin1Char('/'))) {
            if (piece.isEmpty()) continue;
            remotes.insert(piece.toString());
            break;
        }
        if (!localNames.contains(ref.localName()) && matches(ref.name, filter)) lists.remote.append(&ref);
    }
    lists.remoteTitle = remotes.size() == 1 ? *remotes.begin() : QObject::tr("Remotes");

    for (const Stash& stash : *inputs.stashes)
        if (matches(stash.message, filter) || matches(stash.branch.value_or(QString()), filter))
            lists.stashes.append(&stash);
    return lists;
}

} // namespace corvask
