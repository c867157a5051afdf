#pragma once

#include "kit/git/conflicted_file.h"
#include "kit/git/file_diff.h"

namespace corvask {

// One changed file of a diff scope, with the part of its change in the index and the part only
// in the work tree. Identified by its path, which is fixed at construction.
class FileChanges {
  public:
    enum class StageState : quint8 { unstaged, partial, staged };

    explicit FileChanges(QString path, std::optional<FileDiff> staged = std::nullopt,
                         std::optional<FileDiff> unstaged = std::nullopt, bool isUntracked = false,
                         std::optional<QString> unreadableReason = std::nullopt,
                         std::optional<ConflictedFile> conflict = std::nullopt)
        : staged(std::move(staged)), unstaged(std::move(unstaged)), isUntracked(isUntracked),
          unreadableReason(std::move(unreadableReason)), conflict(std::move(conflict)),
          filePath(std::move(path)) {}

    const QString& path() const { return filePath; }

    std::optional<FileDiff> staged;
    std::optional<FileDiff> unstaged;
    bool isUntracked = false;
    std::optional<QString> unreadableReason; // why no diff can be shown
    std::optional<ConflictedFile> conflict;  // while the path is unmerged
    // False while only the path's name and state are read: its diffs hold no hunks yet and no reason
    // is known, so it has no counts and no fingerprint to show.
    bool linesRead = true;

    // A key of the visible change: the paths and the added and removed lines of both diffs, then the
    // unreadable reason. Context, positions, line numbers and markers do not enter it.
    QString fingerprint() const;
    StageState stageState() const;
    bool isConflicted() const;
    int additions() const;
    int deletions() const;

    friend bool operator==(const FileChanges&, const FileChanges&) = default;

  private:
    QString filePath;
};

size_t qHash(const FileChanges& changes, size_t seed = 0);

} // namespace corvask
