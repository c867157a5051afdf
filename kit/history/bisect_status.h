#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// Where a running bisect stands.
struct BisectStatus {
    std::optional<QString> testing;  // the commit under test; absent once the first bad one is known
    int candidates = 1;              // commits still in question, at least 1
    std::optional<QString> firstBad; // once git has found it

    // 0 once found; else the whole part of log2(candidates), at least 1.
    int stepsLeft() const;

    // The hash of the latest "# first bad commit: [" line of BISECT_LOG; absent when that line
    // has no "]" or there is none.
    static std::optional<QString> firstBadInLog(const QString& log);

    friend bool operator==(const BisectStatus&, const BisectStatus&) = default;
};

inline size_t qHash(const BisectStatus& status, size_t seed = 0) {
    return qHashMulti(seed, status.testing.value_or(QString()), status.testing.has_value(), status.candidates,
                      status.firstBad.value_or(QString()), status.firstBad.has_value());
}

// What the tested commit turned out to be.
enum class BisectVerdict : quint8 { good, bad, skip };

namespace BisectVerdicts {
QString rawValue(BisectVerdict verdict);
// Absent for any other text.
std::optional<BisectVerdict> fromRawValue(const QString& raw);
} // namespace BisectVerdicts

} // namespace corvask
