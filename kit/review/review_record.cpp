/*
 * Works out which rounds of a worktree are unread and drops what is no longer needed. The read
 * state is one number per worktree: arrival() compares it with the last round's number, and
 * addRound() and markRoundsRead() set it.
 */
#include "kit/review/review_record.h"

namespace corvask {

std::optional<RoundArrival> ReviewRecord::arrival(const QString& worktree) const {
    const QList<Round> list = rounds.value(worktree);
    const qint64 lastNumber = list.isEmpty() ? 0 : list.last().number;
    // A worktree without a mark counts as wholly read.
    qint64 read = lastNumber;
    if (readRounds) {
        const auto entry = readRounds->constFind(worktree);
        if (entry != readRounds->constEnd()) read = *entry;
    }
    if (list.isEmpty() || lastNumber <= read) return std::nullopt;
    RoundArrival result{list.last(), std::nullopt};
    // With rounds 1 to 4 and mark 2, the arrival is round 4 and the previous one round 2.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (it->number <= read) {
            result.previous = *it;
            break;
        }
    }
    return result;
}

void ReviewRecord::addRound(const Round& round, const QString& worktree, bool unread) {
    // Asked before the append, after which the new round could itself be the arrival.
    const bool hadArrival = arrival(worktree).has_value();
    if (!readRounds) readRounds.emplace();
    // Without this mark arrival() would take the new round for read.
    if (!readRounds->contains(worktree)) {
        const QList<Round> list = rounds.value(worktree);
        readRounds->insert(worktree, list.isEmpty() ? 0 : list.last().number);
    }
    rounds[worktree].append(round);
    // While an earlier round is unread the mark stays, since moving it to the end would pass over
    // that round.
    if (!unread && !hadArrival) markRoundsRead(worktree);
}

void ReviewRecord::markRoundsRead(const QString& worktree) {
    const auto list = rounds.constFind(worktree);
    if (list == rounds.constEnd() || list->isEmpty()) return;
    if (!readRounds) readRounds.emplace();
    readRounds->insert(worktree, list->last().number);
}

void ReviewRecord::clearRounds(const QString& worktree) {
    rounds.remove(worktree);
    // A mark of 5 left behind would hide a new round numbered 1.
    if (readRounds) readRounds->remove(worktree);
}

void ReviewRecord::forgetWorktree(const QString& worktree) {
    viewed.remove(worktree);
    notes.removeIf([&](const ReviewNote& note) { return note.worktree == worktree; });
    rounds.remove(worktree);
    if (readRounds) readRounds->remove(worktree);
    discards.removeIf([&](const DiscardRecord& record) { return record.worktree == worktree; });
    scopes.remove(worktree);
    bases.remove(worktree);
}

void ReviewRecord::pruneDiscards(const QDateTime& now) {
    // The age counts fractions of a second too; a record dated after now stays.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    discards.removeIf([&](const DiscardRecord& record) {
        return nowMs - record.date.toMSecsSinceEpoch() > discardLifetime * 1000;
    });
}

} // namespace corvask
