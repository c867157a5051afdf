#pragma once

#include "kit/review/review_note.h"

#include <QList>
#include <QSet>
#include <optional>

namespace corvask {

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

    friend bool operator==(const NoteGroups&, const NoteGroups&) = default;
};

} // namespace corvask
