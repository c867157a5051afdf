#pragma once

#include "kit/history/commit.h"

#include <QList>
#include <QStringList>

namespace corvask {

// What moving the branch to a target would do.
struct ResetPreview {
    QString head;           // the commit HEAD was at: everything below is read against it
    QList<Commit> leaving;  // reachable from HEAD only, newest first
    QList<Commit> arriving; // reachable from the target only, newest first
    int leavingCount = 0;   // every commit that leaves, counted without the lists' limit
    int arrivingCount = 0;
    int pushedLeaving = 0;   // leaving commits the upstream already has, never more than `leaving` lists
    QStringList uncommitted; // tracked files with staged or unstaged changes, then untracked files
                             // that the target tracks (a hard reset writes over them)
};

} // namespace corvask
