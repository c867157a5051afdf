/*
 * Estimates how many tests a bisect still needs, finds the culprit's hash in git's bisect log, and
 * maps verdicts to and from their words through one shared table.
 */
#include "kit/history/bisect_status.h"

#include "kit/enum_names.h"
#include "kit/git/git_output.h"

#include <QStringList>
#include <cmath>

namespace corvask {

int BisectStatus::stepsLeft() const {
    if (firstBad) return 0;
    // Truncates the logarithm: 10 candidates give 3.32, so 3; 1 gives 0, raised to 1. The inner
    // maximum keeps zero or less out of the logarithm.
    return std::max(1, int(std::log2(double(std::max(candidates, 1)))));
}

std::optional<QString> BisectStatus::firstBadInLog(const QString& log) {
    static const QString prefix = QStringLiteral("# first bad commit: [");
    const QStringList lines = GitOutput::lines(log);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(prefix)) continue;
        const qsizetype end = line->indexOf(QLatin1Char(']'), prefix.size());
        // A cut-off latest line ends the search; an older match is not used instead.
        if (end < 0) return std::nullopt;
        return line->mid(prefix.size(), end - prefix.size());
    }
    return std::nullopt;
}

namespace {
constexpr EnumName<BisectVerdict> verdictNames[] = {
    {BisectVerdict::good, u"good"},
    {BisectVerdict::bad, u"bad"},
    {BisectVerdict::skip, u"skip"},
};
} // namespace

QString BisectVerdicts::rawValue(BisectVerdict verdict) {
    return EnumNames::name(verdictNames, verdict);
}

std::optional<BisectVerdict> BisectVerdicts::fromRawValue(const QString& raw) {
    return EnumNames::value(verdictNames, raw);
}

} // namespace corvask
