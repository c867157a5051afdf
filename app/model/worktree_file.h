#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// A regular file of the worktree, whole; absent when it is anything else, larger than 64 MB or
// unreadable, so a FIFO or a device never hangs the read. Safe on any thread.
std::optional<QByteArray> readWorktreeFile(const QString& worktree, const QString& path);

} // namespace corvask
