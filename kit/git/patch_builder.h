#pragma once

#include "kit/git/file_diff.h"
#include "kit/git/line_ref.h"

#include <QStringList>

namespace corvask {

// Patch texts for `git apply --recount` from a parsed diff and a selection of its lines. Forward
// patches make the selected changes; reverse ones (applied with -R) take them back.
namespace PatchBuilder {

enum class Direction { forward, reverse };

// The added and removed lines of one hunk; empty for an index out of range.
LineSelection hunkLines(int hunk, const FileDiff& diff);
LineSelection allLines(const FileDiff& diff);
// The lines of `chosen` that lie in one hunk.
LineSelection chosenInHunk(int hunk, const LineSelection& chosen);
// What a hunk's own actions (stage, unstage, discard) act on: the lines chosen in that hunk, or the
// whole hunk when none are.
LineSelection hunkActionLines(int hunk, const FileDiff& diff, const LineSelection& chosen);

// The file lines above the hunks. A patch creates or removes the file only when that is its whole effect.
QString header(const FileDiff& diff, Direction direction, bool whole);

// Absent when the selection holds no added or removed line. Hunk starts are copied from the diff;
// git apply --recount places them.
std::optional<QString> patch(const FileDiff& diff, const LineSelection& selection, Direction direction);

// Replaces the old side of one hunk with the given lines (forward). Absent for an index out of
// range, an added file, or lines equal to the old side.
std::optional<QString> editedHunkPatch(const FileDiff& diff, int hunk, const QStringList& lines);

} // namespace PatchBuilder

} // namespace corvask
