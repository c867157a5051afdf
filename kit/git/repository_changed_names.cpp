#include "kit/git/repository.h"

#include "kit/git/path_order.h"
#include "kit/git/status_entries.h"
#include "kit/git/untracked_reads.h"

namespace corvask {

QList<FileChanges> Repository::changedNames() const {
    // The sort after the status wants the pool's threads and their collators: they start while git works.
    PathOrder::prepare();
    const StatusEntries listed = StatusEntries::parse(git.run(StatusEntries::arguments()));
    // Shaped as a text file's entry, with its added diff: what the file holds comes with the lines.
    QList<FileChanges> untracked;
    untracked.reserve(listed.untracked.size());
    for (const QString& path : listed.untracked) {
        FileDiff added;
        added.oldPath = path;
        added.newPath = path;
        added.status = FileDiff::Status::added;
        untracked.append(FileChanges(path, std::nullopt, std::move(added), true));
    }
    QList<FileChanges> names = mergeChanges(listed.staged, listed.unstaged, untracked, listed.conflicts,
                                            untrackedReads ? &untrackedReads->sortKeys() : nullptr);
    for (FileChanges& entry : names)
        entry.linesRead = false;
    return names;
}

} // namespace corvask
