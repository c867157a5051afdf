#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

namespace corvask {

// One recorded review round of a worktree.
struct Round {
    qint64 number = 0; // within its worktree, from 1, ascending in recording order
    QString tree;      // tree id of the worktree's whole working state
    QString commit;    // commit that holds the tree under the round refs
    QDateTime date;
    QString label; // "Agent finished" or "Recorded by you"

    friend bool operator==(const Round&, const Round&) = default;
};

inline size_t qHash(const Round& round, size_t seed = 0) {
    return qHashMulti(seed, round.number, round.tree, round.commit, round.date, round.label);
}

} // namespace corvask
