#pragma once

#include "kit/git/file_changes.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <optional>
#include <vector>

namespace corvask {

// What the untracked reader made of each file at its last read, kept by its caller from read to
// read: a window reads its changes on every refresh, and a file that still has the size, times and
// inode it had then need not be opened, decoded and split again. One per model; reads may come from
// any thread.
class UntrackedReads {
  public:
    // A file written less than `settledAfter` ago is read again next time (nanoseconds; far wider
    // than any file system's time grain unless told).
    explicit UntrackedReads(qint64 settledAfter = 2'000'000'000) : m_settledAfter(settledAfter) {}

    // A path's own look (a final link not followed), as lstat gives it.
    struct Stamp {
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // nanoseconds: the inode's own time, which a rename or chmod moves too
        quint64 inode = 0;
        quint64 device = 0;
        quint32 mode = 0;
        // Written so recently that a second write within the clock's grain could keep every field:
        // such a file is read again next time, as git treats a racy index entry.
        bool recent = true;

        friend bool operator==(const Stamp& a, const Stamp& b) {
            return a.size == b.size && a.modified == b.modified && a.changed == b.changed &&
                   a.inode == b.inode && a.device == b.device && a.mode == b.mode;
        }
    };
    // Absent when the path cannot be looked at.
    std::optional<Stamp> stampOf(const QString& path) const;

    // The entry of the last read of the folder, when the file (a path in it) had this very stamp then.
    std::optional<FileChanges> reuse(const QString& folder, const QString& path, const Stamp& stamp) const;
    // The entries of one read of a folder, in place of every other: a file no longer untracked is
    // dropped. Entries without a settled stamp are not kept.
    void keep(const QString& folder, const QList<FileChanges>& entries,
              const std::vector<std::optional<Stamp>>& stamps);

  private:
    struct Kept {
        Stamp stamp;
        FileChanges entry;
    };
    qint64 m_settledAfter;
    mutable QMutex m_mutex;
    QString m_folder;
    QHash<QString, Kept> m_kept; // by path in the folder
};

} // namespace corvask
