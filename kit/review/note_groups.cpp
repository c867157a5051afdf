/*
 * Sorts one worktree's unresolved notes into open and outdated ones. groupOf() holds the rule in
 * one place, so make(), anyOpen() and follow() cannot disagree about a note. make() builds the
 * groups from a whole list; follow() then carries a single change into each group through
 * followNotes(), which saves a new pass over the record when it succeeds.
 */
#include "kit/review/note_groups.h"

#include "kit/review/note_change.h"

#include <algorithm>

namespace corvask {

namespace {

enum class Group { none, open, outdated };

// isCurrent is asked last, only for an unresolved note of this worktree.
template <typename IsCurrent>
Group groupOf(const ReviewNote& note, const QString& worktree, IsCurrent isCurrent) {
    if (note.worktree != worktree || !note.isUnresolved()) return Group::none;
    return isCurrent(note.path) ? Group::open : Group::outdated;
}

Group groupOf(const ReviewNote& note, const QString& worktree,
              const std::optional<QSet<QString>>& currentPaths) {
    return groupOf(note, worktree, [&currentPaths](const QString& path) {
        // No set and an empty set differ: without one each path is current, with an empty one none
        // is.
        return !currentPaths || currentPaths->contains(path);
    });
}

} // namespace

NoteGroups NoteGroups::make(const QList<ReviewNote>& notes, const QString& worktree,
                            const std::optional<QSet<QString>>& currentPaths) {
    // Counted first, so that a list of open notes only is shared whole and the others copied once.
    qsizetype open = 0;
    qsizetype outdated = 0;
    for (const ReviewNote& note : notes) {
        switch (groupOf(note, worktree, currentPaths)) {
        case Group::open:
            ++open;
            break;
        case Group::outdated:
            ++outdated;
            break;
        case Group::none:
            break;
        }
    }
    NoteGroups groups;
    // Also true for an empty list, as 0 equals 0.
    if (open == notes.size()) {
        groups.open = notes;
        return groups;
    }
    groups.open.reserve(open);
    groups.outdated.reserve(outdated);
    for (const ReviewNote& note : notes) {
        switch (groupOf(note, worktree, currentPaths)) {
        case Group::open:
            groups.open.append(note);
            break;
        case Group::outdated:
            groups.outdated.append(note);
            break;
        case Group::none:
            break;
        }
    }
    return groups;
}

bool NoteGroups::anyOpen(const QList<ReviewNote>& notes, const QString& worktree,
                         const std::optional<QSet<QString>>& currentPaths) {
    return std::any_of(notes.cbegin(), notes.cend(), [&](const ReviewNote& note) {
        return groupOf(note, worktree, currentPaths) == Group::open;
    });
}

bool NoteGroups::follow(const NoteChange& change, const QList<ReviewNote>& notes, const QString& worktree,
                        const std::function<bool(const QString&)>& isCurrent) {
    auto inGroup = [&](Group group) {
        return [&, group](const ReviewNote& note) { return groupOf(note, worktree, isCurrent) == group; };
    };
    // A false from the first call leaves outdated unfollowed, and one from the second comes after
    // open has changed, so both groups are stale then. Reopening the note at index 3 of 10 gives
    // false, since 3 is not the last index, 9.
    return followNotes(open, change, notes, inGroup(Group::open)) &&
           followNotes(outdated, change, notes, inGroup(Group::outdated));
}

} // namespace corvask
