/*
 * Turns git's stash list into Stash values. The format in listArguments and the parser must change
 * together: byte 1 opens a record, NULs part its five fields, and the changed file names follow on
 * lines of their own. parseList splits at byte 1 and drops what parseRecord refuses.
 */
#include "kit/history/stash.h"

#include <QHashFunctions>

namespace corvask {

QStringList Stash::listArguments() {
    return {QStringLiteral("stash"), QStringLiteral("list"),
            QStringLiteral("--format=%x01%H%x00%gd%x00%ct%x00%P%x00%gs"),
            QStringLiteral("--diff-merges=first-parent"), QStringLiteral("--name-only")};
}

QList<Stash> Stash::parseList(QStringView output) {
    QList<Stash> result;
    for (const QStringView record : output.split(QChar(1), Qt::SkipEmptyParts))
        if (auto stash = parseRecord(record)) result.append(std::move(*stash));
    return result;
}

std::optional<Stash> Stash::parseRecord(QStringView record) {
    // Skipping empty parts drops the blank line git puts before the names, which would otherwise
    // count as a file.
    const QList<QStringView> lines = record.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return std::nullopt;
    const QList<QStringView> fields = lines.first().split(QChar(0));
    if (fields.size() != 5) return std::nullopt;

    const QStringView selector = fields[1];
    if (selector.size() < 8) return std::nullopt;
    // "stash@{12}" has 10 characters; without the 7 in front and the closing brace, mid(7, 2)
    // leaves "12".
    const QStringView digits = selector.mid(7, selector.size() - 8);
    bool ok = false;
    const int index = digits.toInt(&ok);
    // toInt alone would accept a sign, as in "+1".
    if (digits.isEmpty() || !ok ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    if (fields[2].isEmpty() || fields[2].front().isSpace()) return std::nullopt;
    const double seconds = fields[2].toDouble(&ok);
    if (!ok) return std::nullopt;

    Stash stash;
    stash.hash = fields[0].toString();
    stash.index = index;
    stash.date = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC);
    std::tie(stash.branch, stash.message) = branchName(fields[4].toString());
    // The first line holds the fields. Untracked files are not listed here; Repository::stashes
    // adds them.
    stash.fileCount = int(lines.size()) - 1;
    // git gives a stash a third parent only when it holds untracked files.
    stash.hasUntracked = fields[3].split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 2;
    return stash;
}

std::pair<std::optional<QString>, QString> Stash::branchName(const QString& subject) {
    for (const QString& prefix : {QStringLiteral("On "), QStringLiteral("WIP on ")}) {
        if (!subject.startsWith(prefix)) continue;
        const QString rest = subject.mid(prefix.size());
        // The first ": " ends the branch, as a branch name cannot hold a colon: "On main: fix:
        // typo" gives "main" and "fix: typo".
        const qsizetype colon = rest.indexOf(QLatin1String(": "));
        if (colon < 0) return {std::nullopt, subject};
        const QString branch = rest.left(colon);
        const QString message = prefix == QLatin1String("On ") ? rest.mid(colon + 2) : subject;
        if (branch == QLatin1String("(no branch)")) return {std::nullopt, message};
        return {branch, message};
    }
    return {std::nullopt, subject};
}

// Covers the fields that equality compares; has_value tells an absent branch from an empty one.
size_t qHash(const Stash& stash, size_t seed) {
    return qHashMulti(seed, stash.hash, stash.index, stash.date, stash.message,
                      stash.branch.value_or(QString()), stash.branch.has_value(), stash.fileCount,
                      stash.hasUntracked);
}

QString StashGone::errorDescription() const {
    return QString::fromUtf8(
               "The stash \u201c%1\u201d is gone. Another worktree may have popped or dropped it.")
        .arg(message);
}

} // namespace corvask
