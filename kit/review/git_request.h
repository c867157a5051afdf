#pragma once

#include "kit/history/commit_operation.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

// The texts that hand a merge, a rebase, a cherry-pick or revert, or a failed pull to the worktree's
// agent. Paths under the user's home folder are shown with "~"; every text leaves through
// AgentRequest::sanitized.
namespace GitRequest {
// An absent branch means a detached HEAD.
QString merge(const QString& branch, const std::optional<QString>& into, const QString& worktree,
              const std::optional<QStringList>& conflicts);
QString rebase(const std::optional<QString>& branch, const QString& base, const QString& worktree,
               const std::optional<QStringList>& conflicts);
// What a cherry-pick or revert request names: `commit abc1234 ("subject")`, or "the 3 commits after
// abc1234 up to def5678"; hashes are shortened to 7 characters.
QString oneCommit(const QString& hash, const QString& subject);
QString commitRange(qsizetype count, const QString& olderHash, const QString& newerHash);
// `what` names the commits; a revert of one merge commit (`oneMerge`) says how to undo it.
QString applyCommits(CommitOperation operation, const QString& what, bool oneMerge,
                     const std::optional<QString>& branch, const QString& worktree,
                     const std::optional<QStringList>& conflicts);
// Git's message goes in unchanged.
QString pullFailure(const std::optional<QString>& branch, const QString& worktree, const QString& message);
} // namespace GitRequest

} // namespace corvask
