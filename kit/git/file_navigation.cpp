/*
 * Picks a path from an ordered list relative to the current one, either a number of places away or
 * the next that is not done. A current path that is not in the list is treated like none.
 */
#include "kit/git/file_navigation.h"

#include <algorithm>

namespace corvask {

namespace {

// The first index of the current path, or -1.
qsizetype indexOf(const std::optional<QString>& current, const QStringList& paths) {
    return current ? paths.indexOf(*current) : -1;
}

} // namespace

std::optional<QString> FileNavigation::path(const std::optional<QString>& current, int step,
                                            const QStringList& paths) {
    if (paths.isEmpty()) return std::nullopt;
    const qsizetype index = indexOf(current, paths);
    if (index < 0) return step < 0 ? paths.last() : paths.first();
    // In a list of 3, a step of 1 from index 2 is clamped from 3 back to 2.
    return paths[std::clamp<qsizetype>(index + step, 0, paths.size() - 1)];
}

std::optional<QString> FileNavigation::next(const std::optional<QString>& current, const QStringList& paths,
                                            const std::function<bool(const QString&)>& isDone) {
    const qsizetype count = paths.size();
    const qsizetype start = indexOf(current, paths) + 1; // 0 without a current path
    for (qsizetype k = 0; k < count; ++k) {
        // With 3 paths and the current one at index 1, the order tried is 2, 0, 1.
        const QString& candidate = paths[(start + k) % count];
        if (!isDone(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace corvask
