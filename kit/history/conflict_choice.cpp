/*
 * Joins two lists of lines, each line carrying its own terminator, without merging the lines at
 * the seam.
 */
#include "kit/history/conflict_choice.h"

namespace corvask {

QStringList joinedLines(const QStringList& first, const QStringList& second) {
    if (first.isEmpty() || first.last().endsWith(u'\n') || second.isEmpty()) return first + second;
    QStringList joined = first;
    // Joining "a" with "b\r\n" gives "a\r\n", "b\r\n".
    joined.last() +=
        second.first().endsWith(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return joined + second;
}

} // namespace corvask
