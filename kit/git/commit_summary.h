#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

namespace corvask {

// A short commit line. Identified by its hash.
struct CommitSummary {
    QString hash;    // abbreviated
    QString subject; // the message's first line
    QDateTime date;  // in UTC

    // Reads lines of `--format=%h%x1f%s%x1f%ct`; lines it cannot read are skipped.
    static QList<CommitSummary> parseLines(QStringView text);

    friend bool operator==(const CommitSummary&, const CommitSummary&) = default;
};

size_t qHash(const CommitSummary& summary, size_t seed = 0);

} // namespace corvask
