#include "kit/git/repository.h"

#include "kit/history/blame.h"
#include "kit/history/commit.h"

#include <QSet>

namespace corvask {

Blame Repository::blame(const QString& path) const {
    Blame result;
    result.lines = BlameLine::parsePorcelain(
        git.run({QStringLiteral("blame"), QStringLiteral("--porcelain"), QStringLiteral("--"), path}));
    QSet<QString> hashes;
    for (const BlameLine& line : result.lines)
        if (line.hash) hashes.insert(*line.hash);
    if (hashes.isEmpty()) return result;

    // Thousands of commits would overflow a command line: they go on standard input.
    QString input;
    for (const QString& hash : hashes)
        input += hash + QLatin1Char('\n');
    const QByteArray log = git.runData({QStringLiteral("log"), QStringLiteral("--no-walk=unsorted"),
                                        QStringLiteral("--decorate=full"),
                                        QStringLiteral("--decorate-refs-exclude=refs/corvask/"),
                                        QString::fromLatin1(Commit::format), QStringLiteral("--stdin")},
                                       input.toUtf8());
    for (Commit& commit : Commit::parseLog(log))
        result.commits.insert(commit.hash, std::move(commit));
    return result;
}

std::optional<QString> Repository::userEmail() const {
    try {
        const QString email = git.run({QStringLiteral("config"), QStringLiteral("user.email")}).trimmed();
        if (email.isEmpty()) return std::nullopt;
        return email;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace corvask
