#pragma once

#include "kit/review/review_note.h"

#include <QList>
#include <QSet>
#include <functional>
#include <optional>

namespace corvask {

struct NoteChange;

// The unresolved notes of one worktree, split by whether their file is still among the current paths.
struct NoteGroups {
    QList<ReviewNote> open;
    QList<ReviewNote> outdated;

    // Of the notes, the worktree's; without current paths every unresolved note is open.
    static NoteGroups make(const QList<ReviewNote>& notes, const QString& worktree,
                           const std::optional<QSet<QString>>& currentPaths);
    // Whether make() gives an open note, told at the first without copying any.
    static bool anyOpen(const QList<ReviewNote>& notes, const QString& worktree,
                        const std::optional<QSet<QString>>& currentPaths);
    // Follows the change in groups that make() gave, as make() would give them after it: `notes` is the
    // record's list after the change, `isCurrent` says whether a path is among the current paths. False
    // when a group cannot follow it; make() gives them then.
    bool follow(const NoteChange& change, const QList<ReviewNote>& notes, const QString& worktree,
                const std::function<bool(const QString&)>& isCurrent);

    friend bool operator==(const NoteGroups&, const NoteGroups&) = default;
};

} // namespace corvask
