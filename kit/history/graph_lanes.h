#pragma once

#include "kit/history/graph_columns.h"
#include "kit/history/graph_row.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <queue>
#include <vector>

namespace corvask {

struct Commit;

// The lane list the rows of one log are laid out on: the hash each column's line runs down to. It
// also knows which columns hold each hash and which are free, so placing a commit costs what
// changes in its row, not a walk across the whole width.
class GraphLanes {
  public:
    qsizetype size() const { return hashes.size(); }
    // The hash the line in `column` runs down to; empty when the column is free.
    const QString& at(qsizetype column) const { return hashes[column]; }

    // The next commit's row, in log order; moves the lanes on to the row below.
    GraphRow place(const Commit& commit);

  private:
    using Columns = QVarLengthArray<int, 2>; // ascending

    // The lowest free column, else a new one at the right.
    int takeFree();
    void fill(int column, const QString& hash);
    void free(int column);

    QList<QString> hashes;
    QHash<QString, Columns> holders; // the columns holding each hash
    GraphColumns held;               // the columns holding any hash
    // Columns that were freed, lowest first; one refilled or trimmed since is skipped when met.
    std::priority_queue<int, std::vector<int>, std::greater<>> freed;

    // Rows of one history repeat a few short column lists over and over; equal lists share one
    // copy, so a million rows do not cost a million small allocations.
    QList<int> shared(const QList<int>& columns);
    QList<QList<int>> recentLists;
    QList<int> joining, toParents;
};

} // namespace corvask
