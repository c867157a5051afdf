#pragma once

#include <QString>
#include <optional>

namespace corvask {

// Where a folder's worktree starts and where its repository's main worktree is, read by one git run:
// opening a folder needs both before its window is built.
struct TopLevels {
    QString topLevel;
    // The main worktree's folder as `git worktree list` names it, where the common git folder alone
    // tells it (the folder holding it is named ".git"); absent for a bare main repository or a git
    // folder kept apart, which only the list names.
    std::optional<QString> mainWorktree;

    // Throws GitError when git finds no worktree there, as Repository::requireTopLevel does.
    static TopLevels read(const QString& folder);
};

} // namespace corvask
