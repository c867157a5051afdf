#pragma once

#include "kit/git/diff_scope.h"
#include "kit/review/discard_record.h"
#include "kit/review/review_note.h"
#include "kit/review/round.h"
#include "kit/review/round_arrival.h"

#include <QList>
#include <QMap>
#include <optional>

namespace corvask {

// Everything remembered about the review of one repository. Per-worktree entries are keyed by the
// worktree's path exactly as the repository model holds it. The operations change the value; none saves it.
struct ReviewRecord {
    // Discard records older than this (in seconds) are dropped: 14 days.
    static constexpr qint64 discardLifetime = 1209600;

    QMap<QString, QMap<QString, QString>> viewed; // worktree → file path → fingerprint when marked viewed
    QList<ReviewNote> notes;                      // all worktrees, in the order added
    QMap<QString, QList<Round>> rounds;           // worktree → rounds in recording order
    QList<DiscardRecord> discards;                // all worktrees, in the order added
    QMap<QString, DiffScope> scopes;              // worktree → last chosen scope
    QMap<QString, QString> bases;                 // worktree → base branch of its branch scope
    std::optional<QString> lastWorktree;
    std::optional<QMap<QString, qint64>>
        readRounds; // worktree → newest round read; absent until first needed

    // The unread round of a worktree, if any.
    std::optional<RoundArrival> arrival(const QString& worktree) const;
    // Appends a round; a round the user records while nothing is unread is read at once.
    void addRound(const Round& round, const QString& worktree, bool unread);
    void markRoundsRead(const QString& worktree);
    void clearRounds(const QString& worktree);
    // Forgets everything of a removed worktree except lastWorktree.
    void forgetWorktree(const QString& worktree);
    // Drops discard records more than discardLifetime seconds older than now.
    void pruneDiscards(const QDateTime& now);

    friend bool operator==(const ReviewRecord&, const ReviewRecord&) = default;
};

} // namespace corvask
