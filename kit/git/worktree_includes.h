#pragma once

#include <QString>

namespace corvask {

// The ignored files of a main worktree that its ".worktreeinclude" names, copied into a new worktree.
namespace WorktreeIncludes {
// Copies each untracked path that the repository's ignore rules exclude and ".worktreeinclude"
// matches, in git's order, from the source folder into the destination folder, making parent
// folders. Nothing leaves the destination: a path with ".." or an absolute one, and a path whose
// parent in the destination is a symbolic link or no folder, are skipped; links are copied as links;
// an existing destination is left as it is. No include file: nothing runs. Throws GitError when a
// listing fails, before anything is copied, and PlainError at the first folder or copy that fails.
void copy(const QString& source, const QString& destination);
} // namespace WorktreeIncludes

} // namespace corvask
