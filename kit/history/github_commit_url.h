#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace corvask {

// The GitHub page of a commit in the owner's repository; absent when the pieces do not form a valid
// address.
std::optional<QUrl> githubCommitURL(const QString& owner, const QString& repository, const QString& hash);

} // namespace corvask
