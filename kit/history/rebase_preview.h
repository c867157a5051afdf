#pragma once

#include "kit/history/commit.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace corvask {

// What rebasing the current branch onto a target would do.
struct RebasePreview {
    // The commits git's to-do list will pick, oldest first: the branch's own, without its merge
    // commits and without those whose change the target has already. At most the newest 1000.
    QList<Commit> replayed;
    QList<Commit> incoming;               // the target's commits that HEAD lacks, newest first
    std::optional<QStringList> conflicts; // empty: no conflict expected; absent: git gave no prediction
    qsizetype replayedCount = 0;          // all the picks, however many are listed
    qsizetype flattenedMerges = 0;        // merge commits git leaves out, replaying what they brought in
    qsizetype alreadyOnTarget = 0;        // commits git skips as the target has their change already
};

} // namespace corvask
