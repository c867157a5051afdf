#include "kit/git/diff_hunk.h"

namespace corvask {

size_t qHash(const DiffHunk& hunk, size_t seed) {
    return qHashMulti(seed, hunk.oldStart, hunk.oldCount, hunk.newStart, hunk.newCount, hunk.section,
                      qHashRange(hunk.lines.cbegin(), hunk.lines.cend()));
}

} // namespace corvask
