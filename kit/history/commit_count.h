#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

class Repository;

// The commits of a range such as "a..b", counted without any limit; absent when git fails.
std::optional<int> countCommits(const Repository& repository, const QString& range);

// The tracked paths with staged or unstaged changes: what a rebase's autostash puts aside, untracked
// files left out. Empty on any failure.
QStringList autostashPaths(const Repository& repository);

} // namespace corvask
