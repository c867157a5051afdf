#include "kit/history/reflog_entry.h"

#include <algorithm>
#include <cmath>

namespace corvask {

std::optional<ReflogEntry> ReflogEntry::parse(const QString& line) {
    const QStringList fields = line.split(QChar(0));
    if (fields.size() != 4) return std::nullopt;
    bool isNumber = false;
    const double seconds = fields.at(3).toDouble(&isNumber);
    if (!isNumber || !std::isfinite(seconds)) return std::nullopt;

    ReflogEntry entry;
    entry.hash = fields.at(0);
    entry.selector = fields.at(1);
    const QString& subject = fields.at(2);
    const qsizetype colon = subject.indexOf(QLatin1String(": "));
    entry.action = colon < 0 ? subject : subject.left(colon);
    entry.message = colon < 0 ? QString() : subject.mid(colon + 2);
    // git takes dates far past any calendar: held, as in the log, where milliseconds can still count them.
    constexpr double boundSeconds = 1e15;
    entry.date = QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround(std::clamp(seconds, -boundSeconds, boundSeconds) * 1000)), Qt::UTC);
    return entry;
}

size_t qHash(const ReflogEntry& entry, size_t seed) {
    return qHashMulti(seed, entry.hash, entry.selector, entry.action, entry.message, entry.date);
}

} // namespace corvask
