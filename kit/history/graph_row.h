#pragma once

#include "kit/history/graph_columns.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace corvask {

struct Commit;
class GraphLanes;

// One row of the commit graph beside the log: where the commit's dot sits and which lines
// cross, end in or leave the row. Columns are numbered from 0 at the left.
struct GraphRow {
    // The columns between rows and the hash the line in each runs down to.
    using Lanes = GraphLanes;

    int lane = 0;           // column of the commit's dot
    bool fromAbove = false; // a line comes down into the commit's own column
    int width = 0;          // columns the row needs
    GraphColumns passing;   // lines that run straight through without touching the commit
    QList<int> joining;     // ascending, right of `lane`; other lines that end in this commit
    QList<int> toParents;   // `lane` for the first parent, then one column per further parent

    // The rows of commits in log order (newest first), computed from an empty lane list.
    static QList<GraphRow> rows(const QList<Commit>& commits);

    // The next commit's row; moves the lanes on to the row below.
    static GraphRow next(const Commit& commit, Lanes& lanes);

    friend bool operator==(const GraphRow&, const GraphRow&) = default;
};

inline size_t qHash(const GraphRow& row, size_t seed = 0) {
    return qHashMulti(seed, row.lane, row.fromAbove, row.width, row.passing, row.joining, row.toParents);
}

} // namespace corvask

Q_DECLARE_TYPEINFO(corvask::GraphRow, Q_RELOCATABLE_TYPE);
