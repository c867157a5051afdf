#include "kit/git/github_remote.h"

namespace corvask::GitHubRemote {

const QString host = QStringLiteral("github.com");
const QString webAddress = QStringLiteral("https://github.com/");

std::optional<std::pair<QString, QString>> parse(const QString& remoteURL) {
    qsizetype at = remoteURL.indexOf(host + QLatin1Char(':'));
    if (at < 0) at = remoteURL.indexOf(host + QLatin1Char('/'));
    if (at < 0) return std::nullopt;
    QString path = remoteURL.mid(at + host.size() + 1);
    // The slash goes before the suffix: "o/r.git/" becomes "o/r.git", then "o/r". In the other
    // order ".git" would stay in the repository name.
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (path.endsWith(QLatin1String(".git"))) path.chop(4);
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Exactly owner and repository are accepted; "o/r/tree/main" has four pieces and is refused.
    if (pieces.size() != 2) return std::nullopt;
    return std::pair(pieces[0], pieces[1]);
}

// The branch is percent-encoded because some characters valid in branch names have a meaning in
// URLs: "fix#1" becomes "fix%231", where a bare "#" would start the fragment.
std::optional<QUrl> compareURL(const QString& remoteURL, const QString& branch) {
    const auto repository = parse(remoteURL);
    if (!repository) return std::nullopt;
    // Characters a URL path allows stay as they are; "/" among them.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(branch, "!$&'()*+,;=:@/"));
    const QUrl url(webAddress + repository->first + QLatin1Char('/') + repository->second +
                       QStringLiteral("/compare/") + encoded + QStringLiteral("?expand=1"),
                   QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QUrl> commitURL(const QString& remoteURL, const QString& hash) {
    const auto repository = parse(remoteURL);
    if (!repository) return std::nullopt;
    // The hash goes in as given; strict parsing turns a malformed result into an absent one.
    const QUrl url(webAddress + repository->first + QLatin1Char('/') + repository->second +
                       QStringLiteral("/commit/") + hash,
                   QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

} // namespace corvask::GitHubRemote
