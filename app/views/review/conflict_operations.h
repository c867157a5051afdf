#pragma once

#include "kit/git/conflicted_file.h"
#include "kit/history/conflict_choice.h"
#include "kit/history/conflict_sides.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace corvask {

class RepositoryModel;

// The model's conflict operations that a conflicted file's controls start, each in a task of its
// own that nothing awaits. An empty entry does nothing.
struct ConflictOperations {
    // Resolves the whole file with one side, deleting it when that side has no version.
    std::function<QCoro::Task<>(RepositoryModel* model, ConflictSide side, ConflictedFile file)>
        takeConflictSide;
    // Stages the file as it is on disk.
    std::function<QCoro::Task<>(RepositoryModel* model, QString path)> markResolved;
    // Writes the file back with all its conflict markers.
    std::function<QCoro::Task<>(RepositoryModel* model, QString path)> restoreConflict;
    // Replaces one hunk by the chosen lines, the other hunks keeping their markers.
    std::function<QCoro::Task<>(RepositoryModel* model, QString path, int hunk, ConflictChoice choice)>
        saveMergedText;

    static ConflictOperations& shared();
};

} // namespace corvask
