#pragma once

#include "app/model/diff_part.h"
#include "kit/git/file_diff.h"

namespace corvask {

// One part of a file's diff as the diff view shows it.
struct DiffSection {
    DiffPart part = DiffPart::unstaged;
    FileDiff diff;
};

} // namespace corvask
