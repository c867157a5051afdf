/*
 * Lays out commits one at a time, remembering which hash each column's line is waiting for.
 * place() takes the columns waiting for the commit, picks its lane, frees the rest and gives
 * columns to the parents. fill() records a column in `holders`, but free() does not take it out,
 * so place() erases the commit's entry before freeing its columns. Children must come before their
 * parents, or a parent finds no line waiting.
 */
#include "kit/history/graph_lanes.h"

#include "kit/history/commit.h"

#include <algorithm>

namespace corvask {

int GraphLanes::takeFree() {
    while (!freed.empty()) {
        const int column = freed.top();
        freed.pop();
        if (column < hashes.size() && hashes[column].isEmpty()) return column;
    }
    hashes.append(QString());
    return int(hashes.size() - 1);
}

void GraphLanes::fill(int column, const QString& hash) {
    hashes[column] = hash;
    held.insert(column);
    Columns& columns = holders[hash];
    // Kept ascending so that first() is the leftmost column.
    columns.insert(std::upper_bound(columns.begin(), columns.end(), column), column);
}

void GraphLanes::free(int column) {
    hashes[column].clear();
    held.remove(column);
    freed.push(column);
}

QList<int> GraphLanes::shared(const QList<int>& columns) {
    constexpr qsizetype capacity = 16;
    if (columns.isEmpty()) return {};
    for (const QList<int>& list : std::as_const(recentLists))
        if (list == columns) return list;
    // Copying the elements leaves the reused `joining` and `toParents` buffers unshared, so
    // clearing them needs no new allocation.
    QList<int> copy(columns.cbegin(), columns.cend());
    if (recentLists.size() == capacity) recentLists.removeFirst();
    recentLists.append(copy);
    return copy;
}

GraphRow GraphLanes::place(const Commit& commit) {
    GraphRow row;
    joining.clear();
    toParents.clear();

    // The columns that expect this commit: the lowest becomes its lane, the others join it.
    Columns expecting;
    if (const auto found = holders.find(commit.hash); found != holders.end()) {
        expecting = std::move(*found);
        holders.erase(found);
    }
    row.fromAbove = !expecting.isEmpty();
    row.lane = row.fromAbove ? expecting.first() : takeFree();
    const int slotsBefore = int(hashes.size());

    // Every other line that held a hash before this row either ends here or passes through: a
    // further parent only ever fills a free column or shares one that already expects it.
    GraphColumns passing = held;
    // With columns A, B, A and commit A, the lane is 0, column 2 joins and column 1 passes. Column
    // 2 is then trimmed, yet the width stays 3 because `slotsBefore` counted it.
    passing.remove(row.lane);
    for (qsizetype index = 1; index < expecting.size(); ++index) {
        const int column = expecting[index];
        joining.append(column);
        passing.remove(column);
        free(column);
    }

    if (commit.parents.isEmpty()) {
        free(row.lane);
    } else {
        fill(row.lane, commit.parents.first());
        toParents.append(row.lane);
        for (qsizetype parent = 1; parent < commit.parents.size(); ++parent) {
            const QString& hash = commit.parents[parent];
            const auto found = holders.constFind(hash);
            int column = 0;
            if (found != holders.cend()) {
                column = found->first();
            } else {
                column = takeFree();
                fill(column, hash);
            }
            toParents.append(column);
        }
    }

    // Only free columns at the right end go; inner ones stay, so no line shifts sideways.
    while (!hashes.isEmpty() && hashes.last().isEmpty())
        hashes.removeLast();
    row.width = std::max({slotsBefore, int(hashes.size()), row.lane + 1});
    row.passing = std::move(passing);
    row.joining = shared(joining);
    row.toParents = shared(toParents);
    return row;
}

} // namespace corvask
