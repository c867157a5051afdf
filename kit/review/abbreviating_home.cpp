/*
 * Shortens a path by comparing text alone; the size test comes first so that reading the character
 * after the home stays in range.
 */
#include "kit/review/abbreviating_home.h"

namespace corvask {

QString abbreviatingHome(const QString& path, const QString& home) {
    if (home.isEmpty()) return path;
    if (path == home) return QStringLiteral("~");
    if (path.size() > home.size() && path.startsWith(home) && path.at(home.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace corvask
