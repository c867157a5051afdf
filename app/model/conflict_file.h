#pragma once

#include "kit/history/conflict_text.h"

#include <QString>
#include <optional>

namespace corvask {

// The parsed text of a conflicted file of the worktree; absent when it is no regular file (a link
// counts as none), larger than 16 MB, unreadable or not UTF-8. Safe on any thread.
std::optional<ConflictText> readConflictText(const QString& worktree, const QString& path);

} // namespace corvask
