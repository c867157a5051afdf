/*
 * Writes a hunk's header line back out of its fields and hashes hunks.
 */
#include "kit/git/diff_hunk.h"

namespace corvask {

QString DiffHunk::header() const {
    QString text =
        QStringLiteral("@@ -%1,%2 +%3,%4 @@").arg(oldStart).arg(oldCount).arg(newStart).arg(newCount);
    if (!section.isEmpty()) text += QLatin1Char(' ') + section;
    return text;
}

// Covers the same fields as the defaulted operator==, the lines included, so equal hunks hash
// alike.
size_t qHash(const DiffHunk& hunk, size_t seed) {
    return qHashMulti(seed, hunk.oldStart, hunk.oldCount, hunk.newStart, hunk.newCount, hunk.section,
                      qHashRange(hunk.lines.cbegin(), hunk.lines.cend()));
}

} // namespace corvask
