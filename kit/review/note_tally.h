#pragma once

#include "kit/review/note_change.h"
#include "kit/review/review_note.h"

#include <QHash>
#include <QList>
#include <QString>

namespace corvask {

// The notes that `counted` keeps, counted by the key that `keyOf` gives each (a path or a worktree).
// A record's notes come in runs of one file and one worktree, so a key is looked up once a run, not
// hashed again for each of tens of thousands of notes.
template <typename KeyOf, typename Counted>
QHash<QString, qsizetype> tallyNotes(const QList<ReviewNote>& notes, KeyOf keyOf, Counted counted) {
    QHash<QString, qsizetype> tally;
    const QString* run = nullptr;
    qsizetype* count = nullptr;
    for (const ReviewNote& note : notes) {
        if (!counted(note)) continue;
        const QString& key = keyOf(note);
        if (!run || key != *run) {
            count = &tally[key];
            run = &key;
        }
        ++*count;
    }
    return tally;
}

// Follows the change in a tally that tallyNotes() made with the same `keyOf` and `counted`: a key
// counted down to none leaves it, as it would a tally made afresh.
template <typename KeyOf, typename Counted>
void followTally(QHash<QString, qsizetype>& tally, const NoteChange& change, KeyOf keyOf, Counted counted) {
    if (change.before && counted(*change.before)) {
        const auto count = tally.find(keyOf(*change.before));
        if (count != tally.end() && --*count == 0) tally.erase(count);
    }
    if (change.after && counted(*change.after)) ++tally[keyOf(*change.after)];
}

} // namespace corvask
