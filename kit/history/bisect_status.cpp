#include "kit/history/bisect_status.h"

#include "kit/git/git_output.h"

#include <QStringList>
#include <cmath>

namespace corvask {

int BisectStatus::stepsLeft() const {
    if (firstBad) return 0;
    return std::max(1, int(std::log2(double(std::max(candidates, 1)))));
}

std::optional<QString> BisectStatus::firstBadInLog(const QString& log) {
    static const QString prefix = QStringLiteral("# first bad commit: [");
    const QStringList lines = GitOutput::lines(log);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(prefix)) continue;
        const qsizetype end = line->indexOf(QLatin1Char(']'), prefix.size());
        if (end < 0) return std::nullopt;
        return line->mid(prefix.size(), end - prefix.size());
    }
    return std::nullopt;
}

QString BisectVerdicts::rawValue(BisectVerdict verdict) {
    switch (verdict) {
    case BisectVerdict::good:
        return QStringLiteral("good");
    case BisectVerdict::bad:
        return QStringLiteral("bad");
    case BisectVerdict::skip:
        return QStringLiteral("skip");
    }
    return {};
}

std::optional<BisectVerdict> BisectVerdicts::fromRawValue(const QString& raw) {
    for (const BisectVerdict verdict : {BisectVerdict::good, BisectVerdict::bad, BisectVerdict::skip})
        if (rawValue(verdict) == raw) return verdict;
    return std::nullopt;
}

} // namespace corvask
