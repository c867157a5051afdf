/*
 * Hands commits to GraphLanes::place in the order given, since each row depends on the lanes that
 * earlier commits left behind.
 */
#include "kit/history/graph_row.h"

#include "kit/history/commit.h"
#include "kit/history/graph_lanes.h"

namespace corvask {

GraphRow GraphRow::next(const Commit& commit, Lanes& lanes) {
    return lanes.place(commit);
}

QList<GraphRow> GraphRow::rows(const QList<Commit>& commits) {
    QList<GraphRow> rows;
    rows.reserve(commits.size());
    GraphLanes lanes;
    for (const Commit& commit : commits)
        rows.append(lanes.place(commit));
    return rows;
}

} // namespace corvask
