#include "app/model/worktree_file.h"

#include "kit/git/bounded_file.h"

namespace corvask {

namespace {
// Large enough for any file a diff shows, small enough that a huge file cannot fill memory.
constexpr qint64 worktreeFileLimit = qint64(64) << 20;
} // namespace

std::optional<QByteArray> readWorktreeFile(const QString& worktree, const QString& path) {
    return BoundedFile::readWhole(worktree + QLatin1Char('/') + path, worktreeFileLimit);
}

} // namespace corvask
