#pragma once

#include "kit/git/file_changes.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

namespace corvask {

class UntrackedReads;

// A worktree's changed names, being read on the git pool before its first load, with what that read
// made of the untracked files, which the load goes on from.
struct ChangedNamesAhead {
    QString worktree;
    std::shared_ptr<UntrackedReads> untrackedReads;
    QFuture<QList<FileChanges>> names;

    static ChangedNamesAhead start(const QString& worktree, std::shared_ptr<UntrackedReads> untrackedReads);
};

} // namespace corvask
