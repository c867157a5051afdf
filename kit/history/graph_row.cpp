#include "kit/history/graph_row.h"

#include "kit/history/commit.h"

#include <algorithm>

namespace corvask {

namespace {

// The lowest slot holding `hash`, else the lowest empty slot, else a new slot at the right.
int slotFor(const QString& hash, GraphRow::Lanes& lanes, bool* found = nullptr) {
    const auto held = std::find(lanes.cbegin(), lanes.cend(), hash);
    if (found) *found = held != lanes.cend();
    if (held != lanes.cend()) return int(held - lanes.cbegin());
    const auto empty =
        std::find_if(lanes.cbegin(), lanes.cend(), [](const QString& slot) { return slot.isEmpty(); });
    if (empty != lanes.cend()) return int(empty - lanes.cbegin());
    lanes.append(QString());
    return int(lanes.size() - 1);
}

// Rows of one history repeat a few column lists over and over; equal lists share one copy, so a
// million rows do not cost a million small allocations.
class ColumnLists {
  public:
    QList<int> shared(const QList<int>& columns) {
        if (columns.isEmpty()) return {};
        for (const QList<int>& list : std::as_const(recent))
            if (list == columns) return list;
        QList<int> copy(columns.cbegin(), columns.cend());
        if (recent.size() == capacity) recent.removeFirst();
        recent.append(copy);
        return copy;
    }

  private:
    static constexpr qsizetype capacity = 16;
    QList<QList<int>> recent;
};

struct RowBuilder {
    ColumnLists lists;
    QList<int> passing, joining, toParents;

    GraphRow next(const Commit& commit, GraphRow::Lanes& lanes) {
        GraphRow row;
        passing.clear();
        joining.clear();
        toParents.clear();
        row.lane = slotFor(commit.hash, lanes, &row.fromAbove);
        const int slotsBefore = int(lanes.size());

        // Every other line that held a hash before this row either ends here or passes through: a
        // further parent only ever fills an empty slot or shares one that already expects it.
        for (int index = 0; index < slotsBefore; ++index) {
            if (index == row.lane) continue;
            QString& slot = lanes[index];
            if (slot.isEmpty()) continue;
            if (slot == commit.hash) {
                joining.append(index);
                slot.clear();
            } else {
                passing.append(index);
            }
        }

        if (commit.parents.isEmpty()) {
            lanes[row.lane].clear();
        } else {
            lanes[row.lane] = commit.parents.first();
            toParents.append(row.lane);
            for (qsizetype parent = 1; parent < commit.parents.size(); ++parent) {
                const QString& hash = commit.parents[parent];
                const int slot = slotFor(hash, lanes);
                lanes[slot] = hash;
                toParents.append(slot);
            }
        }

        while (!lanes.isEmpty() && lanes.last().isEmpty())
            lanes.removeLast();
        row.width = std::max({slotsBefore, int(lanes.size()), row.lane + 1});
        row.passing = lists.shared(passing);
        row.joining = lists.shared(joining);
        row.toParents = lists.shared(toParents);
        return row;
    }
};

} // namespace

GraphRow GraphRow::next(const Commit& commit, Lanes& lanes) {
    return RowBuilder().next(commit, lanes);
}

QList<GraphRow> GraphRow::rows(const QList<Commit>& commits) {
    QList<GraphRow> rows;
    rows.reserve(commits.size());
    Lanes lanes;
    RowBuilder builder;
    for (const Commit& commit : commits)
        rows.append(builder.next(commit, lanes));
    return rows;
}

} // namespace corvask
