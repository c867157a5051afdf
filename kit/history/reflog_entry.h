#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// One entry of HEAD's reflog.
struct ReflogEntry {
    QString hash;     // the commit HEAD pointed to
    QString selector; // HEAD@{n}, 0 for the newest entry
    QString action;   // the subject before its first ": ", such as "checkout" or "commit (amend)"
    QString message;  // the subject after its first ": ", or "" when it has none
    QDateTime date;   // the commit's committer time, not the time the entry was written

    const QString& id() const { return selector; }

    // One line of "%H%x00%gd%x00%gs%x00%ct"; none unless it has exactly four fields and a numeric time.
    static std::optional<ReflogEntry> parse(const QString& line);

    friend bool operator==(const ReflogEntry&, const ReflogEntry&) = default;
};

size_t qHash(const ReflogEntry& entry, size_t seed = 0);

} // namespace corvask
