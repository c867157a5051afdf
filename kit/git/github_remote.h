#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

// GitHub owner and repository of a remote URL, and the web pages made from them.
namespace corvask::GitHubRemote {

// "github.com"; the web and ssh forms both name it.
extern const QString host;
// "https://github.com/".
extern const QString webAddress;

// Owner and repository of git@github.com:o/r(.git), https://github.com/o/r(.git)(/) or
// ssh://git@github.com/o/r(.git); absent for any other remote.
std::optional<std::pair<QString, QString>> parse(const QString& remoteURL);

// The page that opens a pull request for the branch.
std::optional<QUrl> compareURL(const QString& remoteURL, const QString& branch);

} // namespace corvask::GitHubRemote
