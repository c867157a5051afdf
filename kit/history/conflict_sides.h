#pragma once

#include <QHashFunctions>
#include <QString>

namespace corvask {

enum class ConflictSide : quint8 { ours, theirs };

// The words a user recognises for the two sides of a conflict: a branch name, "picked " and a
// short hash, "stash".
struct ConflictSides {
    QString ours;   // the side HEAD holds
    QString theirs; // the side being brought in

    const QString& label(ConflictSide side) const { return side == ConflictSide::ours ? ours : theirs; }

    friend bool operator==(const ConflictSides&, const ConflictSides&) = default;
};

inline size_t qHash(const ConflictSides& sides, size_t seed = 0) {
    return qHashMulti(seed, sides.ours, sides.theirs);
}

} // namespace corvask
