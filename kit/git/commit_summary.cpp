/*
 * Turns git log lines of three fields, split by the 0x1f character, into commit summaries, and
 * drops the lines that do not fit.
 */
#include "kit/git/commit_summary.h"

#include <cmath>
#include <optional>

namespace corvask {

namespace {
// A number of seconds that the whole field spells, within the range of dates.
std::optional<double> wholeNumber(QStringView field) {
    if (field.isEmpty() || field.front().isSpace() || field.back().isSpace()) return std::nullopt;
    bool ok = false;
    const double value = field.toDouble(&ok);
    // The bound also protects the conversion to milliseconds: 1e14 * 1000 = 1e17 still fits in 64
    // bits.
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e14) return std::nullopt;
    return value;
}
} // namespace

QList<CommitSummary> CommitSummary::parseLines(QStringView text) {
    QList<CommitSummary> result;
    for (const QStringView line : text.tokenize(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(QChar(0x1f));
        // A subject that itself holds 0x1f gives more than three fields, and its line is skipped.
        if (fields.size() != 3) continue;
        const std::optional<double> seconds = wholeNumber(fields[2]);
        if (!seconds) continue;
        // Rounded to whole milliseconds: 12.5 seconds become 12500.
        result.append({fields[0].toString(), fields[1].toString(),
                       QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000)), Qt::UTC)});
    }
    return result;
}

size_t qHash(const CommitSummary& summary, size_t seed) {
    return qHashMulti(seed, summary.hash, summary.subject, summary.date);
}

} // namespace corvask
