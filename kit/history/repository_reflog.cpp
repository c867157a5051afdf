/*
 * Lists where HEAD has pointed, newest first, by asking git for at most the given number of
 * records and parsing them line by line; a line that does not parse is left out.
 */
#include "kit/git/repository.h"

#include "kit/git/git_output.h"
#include "kit/history/reflog_entry.h"

namespace corvask {

QList<ReflogEntry> Repository::reflog(int limit) const {
    try {
        git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                 QStringLiteral("HEAD")});
    } catch (const Error&) {
        return {}; // no commits yet
    }
    // NULs part the four fields, so blanks in a subject cannot shift them.
    const QString output = git.run(
        {QStringLiteral("reflog"), QStringLiteral("show"), QStringLiteral("-n"), QString::number(limit),
         QStringLiteral("--format=%H%x00%gd%x00%gs%x00%ct"), QStringLiteral("HEAD"), QStringLiteral("--")});
    QList<ReflogEntry> entries;
    for (const QString& line : GitOutput::lines(output))
        if (std::optional<ReflogEntry> entry = ReflogEntry::parse(line)) entries.append(std::move(*entry));
    return entries;
}

} // namespace corvask
