#pragma once

#include "kit/git/git.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvask::MergeTree {

// The paths that merging the two revisions in memory would leave conflicted, with git's own merge
// base; neither the index nor the work tree is touched. An empty list is a clean merge; absent
// means git gave no prediction. Never throws.
std::optional<QStringList> conflicts(const Git& git, const QString& ours, const QString& theirs);

// The same with a chosen merge base: applies the changes from `base` to `theirs` onto `ours`.
// A git without `merge-tree --merge-base` merges temporary commits that make `base` the one
// common ancestor instead.
std::optional<QStringList> conflicts(const Git& git, const QString& base, const QString& ours,
                                     const QString& theirs);

} // namespace corvask::MergeTree
