#pragma once

#include <QList>
#include <QStringList>

namespace corvask {

// Pathspecs that split a large work tree into parts for gits run side by side, each looking only at its
// own part's files: a diff of the work tree spends its time per tracked file, on one processor.
namespace WorkTreeShards {

// An index smaller than this holds too few files to be worth more than one git.
constexpr qint64 smallestIndex = qint64(4) << 20;

// About `count` parts of the work tree at `root`, from its folders a level or two down: each part is a
// list of pathspecs, and the last one is everything outside the others. A large folder is shared out
// over every part by how its names start, as its changes may be all the tree's; a small one goes whole
// to the part that holds the fewest entries. None (one git for the whole tree) when the index is
// smaller than `leastIndex` bytes or the tree has too little to share out.
QList<QStringList> split(const QString& root, int count, qint64 leastIndex = smallestIndex);

} // namespace WorkTreeShards

} // namespace corvask
