#pragma once

#include "kit/review/review_record.h"

namespace corvask {

// Joins what two instances of the program made of one review record. `base` is the record as this
// instance last read or wrote the file, `mine` what it holds now, `theirs` what the file holds now.
//
// Each entry is taken on its own, by its key: a note or a discard record by id, a round by its
// worktree and number, a viewed mark by worktree and path, a scope, a base branch and a newest read
// round by worktree, and the last worktree as one value. An entry that one side left as it was in the
// base takes the other side's state, so an addition, a change and a deletion (a note resolved or
// deleted, rounds cleared, a worktree forgotten) on either side is kept as such. Where both sides
// changed one entry:
// - a deletion wins over a change: what one instance deleted stays deleted;
// - a note changed on both sides keeps the later `updatedAt`, this instance's on a tie;
// - a newest read round keeps the higher number;
// - anything else keeps this instance's.
// The notes and discard records keep this instance's order with the other's new ones after them, or the
// file's order when this instance changed nothing. Dates count as the file keeps them, in whole seconds.
namespace ReviewRecordMerge {
ReviewRecord merge(const ReviewRecord& base, const ReviewRecord& mine, const ReviewRecord& theirs);
} // namespace ReviewRecordMerge

} // namespace corvask
