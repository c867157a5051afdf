#pragma once

#include "kit/history/commit.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace corvask {

// What rebasing the current branch onto a target would do.
struct RebasePreview {
    QList<Commit> replayed;               // the branch's own commits, oldest first
    QList<Commit> incoming;               // the target's commits that HEAD lacks, newest first
    std::optional<QStringList> conflicts; // empty: no conflict expected; absent: git gave no prediction
};

} // namespace corvask
