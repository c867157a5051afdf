#pragma once

#include <QString>
#include <optional>

namespace corvask {

// How far a stopped rebase has come: "k of n".
struct RebaseProgress {
    qint64 step = 0;                  // the step git is at ("msgnum")
    qint64 total = 0;                 // the steps of the whole rebase ("end")
    std::optional<QString> stoppedAt; // the commit the rebase stopped at ("stopped-sha")

    // Read from git's state folder of a rebase; absent when "msgnum" or "end" is missing or not a
    // decimal integer. Runs no git.
    static std::optional<RebaseProgress> fromStateFolder(const QString& folder);

    // An optional sign and digits, nothing else, within 64 bits.
    static std::optional<qint64> decimal(const QString& text);

    friend bool operator==(const RebaseProgress&, const RebaseProgress&) = default;
};

} // namespace corvask
