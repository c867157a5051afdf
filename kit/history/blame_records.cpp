/*
 * Reads git blame in two stages that can be used apart. The first parses porcelain text line by
 * line, carrying the current hash and commit from each header to the lines below it, and fills in
 * the few fields blame prints. The second asks git log for the full records of given hashes and
 * keys them by hash. Both run git through the repository passed in and keep no state between
 * calls.
 */
#include "kit/history/blame_records.h"

#include "kit/git/repository.h"
#include "kit/history/commit.h"

#include <QDateTime>

#include <algorithm>

namespace corvask {

namespace {

// SHA-1 or SHA-256 object names.
bool isObjectName(QStringView word) {
    if (word.size() != 40 && word.size() != 64) return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

bool isAllZero(QStringView hash) {
    // An all-zero object name is how blame marks lines not committed yet.
    return std::all_of(hash.begin(), hash.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

} // namespace

Blame BlameRecords::fromPorcelain(QStringView output) {
    Blame blame;
    std::optional<QString> current;
    Commit* commit = nullptr; // the commit whose header lines follow; null for uncommitted lines
    for (const QStringView line : output.split(QLatin1Char('\n'))) {
        // Tested first, because file text follows a tab and may itself look like a header.
        if (line.startsWith(QLatin1Char('\t'))) {
            blame.lines.append({current, line.mid(1).toString()});
            continue;
        }
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QStringView word = space < 0 ? line : line.left(space);
        if (isObjectName(word)) {
            current = isAllZero(word) ? std::nullopt : std::optional<QString>(word.toString());
            commit = nullptr;
            if (current) {
                // Finds the entry or makes it. Porcelain prints a commit's details only at its
                // first group, so later groups must reach the same entry and leave its fields
                // alone. Only this step inserts, and it fetches the pointer anew, so growth of the
                // hash never leaves a stale one in use.
                commit = &blame.commits[*current];
                commit->hash = *current;
            }
            continue;
        }
        // Passes over the details of uncommitted lines and words without a value, such as
        // "boundary".
        if (!commit || space < 0) continue;
        const QStringView value = line.mid(space + 1);
        if (word == u"author") {
            commit->author = value.toString();
        } else if (word == u"author-mail") {
            const bool bracketed = value.startsWith(QLatin1Char('<')) && value.endsWith(QLatin1Char('>'));
            commit->authorEmail = (bracketed ? value.mid(1, value.size() - 2) : value).toString();
        } else if (word == u"author-time") {
            bool ok = false;
            const qint64 seconds = value.toLongLong(&ok);
            // A time that is not a number leaves the date unset.
            if (ok) commit->date = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        } else if (word == u"summary") {
            commit->subject = value.toString();
        }
    }
    return blame;
}

Blame BlameRecords::ownFields(const Repository& repository, const QString& path) {
    return fromPorcelain(repository.git.run(
        {QStringLiteral("blame"), QStringLiteral("--porcelain"), QStringLiteral("--"), path}));
}

QHash<QString, Commit> BlameRecords::whole(const Repository& repository, const QList<QString>& hashes) {
    QHash<QString, Commit> commits;
    if (hashes.isEmpty()) return commits;
    // Thousands of commits would overflow a command line: they go on standard input.
    QString input;
    for (const QString& hash : hashes)
        input += hash + QLatin1Char('\n');
    // Without a walk, git prints just the named commits and not their ancestors. The format must
    // be the one that parseLog reads.
    const QByteArray log = repository.git.runData(
        {QStringLiteral("log"), QStringLiteral("--no-walk=unsorted"), QStringLiteral("--decorate=full"),
         QStringLiteral("--decorate-refs-exclude=refs/corvask/"), QString::fromLatin1(Commit::format),
         QStringLiteral("--stdin")},
        input.toUtf8());
    // A hash whose record could not be read has no entry in the result.
    for (Commit& commit : Commit::parseLog(log))
        commits.insert(commit.hash, std::move(commit));
    return commits;
}

} // namespace corvask
