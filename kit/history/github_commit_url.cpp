/*
 * Joins owner, repository and hash into a commit page's address and returns it only if QUrl finds
 * it valid.
 */
#include "kit/history/github_commit_url.h"

namespace corvask {

std::optional<QUrl> githubCommitURL(const QString& owner, const QString& repository, const QString& hash) {
    // Strict parsing refuses what the tolerant default would correct.
    const QUrl url(QStringLiteral("https://github.com/") + owner + QLatin1Char('/') + repository +
                       QStringLiteral("/commit/") + hash,
                   QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

} // namespace corvask
