#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

// The texts that hand a merge, a rebase or a failed pull to the worktree's agent. Paths under the
// user's home folder are shown with "~"; every text leaves through AgentRequest::sanitized.
namespace GitRequest {
// An absent branch means a detached HEAD.
QString merge(const QString& branch, const std::optional<QString>& into, const QString& worktree,
              const std::optional<QStringList>& conflicts);
QString rebase(const std::optional<QString>& branch, const QString& base, const QString& worktree,
               const std::optional<QStringList>& conflicts);
// Git's message goes in unchanged.
QString pullFailure(const std::optional<QString>& branch, const QString& worktree, const QString& message);
} // namespace GitRequest

} // namespace corvask
