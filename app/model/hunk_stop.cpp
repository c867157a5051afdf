/*
 * Joins a hunk's path, part and index into its anchor.
 */
#include "app/model/hunk_stop.h"

namespace corvask {

QString HunkStop::anchor() const {
    return path + QLatin1Char('#') + DiffParts::rawValue(part) + QLatin1Char('#') + QString::number(index);
}

} // namespace corvask
