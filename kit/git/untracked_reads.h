#pragma once

#include "kit/git/file_changes.h"
#include "kit/git/path_order.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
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

  private:
    struct Kept {
        QString folder;
        QList<FileChanges> entries;
        std::vector<std::optional<Stamp>> stamps; // absent: read again next time
        QHash<QString, qsizetype> indexOfPath;
    };

  public:
    // One read of a folder against what the last read kept. Its questions may be asked from many
    // threads at once, without a lock: the kept entries are the last read's own, never changed.
    class Read {
      public:
        Read(const UntrackedReads& reads, const QString& folder);
        ~Read();
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;

        // Looks at every file the last read kept, meant to run while git lists the folder: most
        // files are listed again, and their looks are then ready. Called once, before the others.
        void lookAtKept();

        struct Unchanged {
            const FileChanges* entry; // the last read's
            Stamp stamp;
        };
        // The last read's entry of a file that lookAtKept() found as it was then.
        std::optional<Unchanged> unchanged(const QString& path) const;
        // The look of a path in the folder now; absent when it cannot be looked at.
        std::optional<Stamp> stampOf(const QString& path) const;

      private:
        // Opened once, so that each look walks only the path inside the folder.
        int m_folderDescriptor = -1;
        // Read before any file is looked at: a file written since counts as recent.
        qint64 m_now = 0;
        qint64 m_settledAfter = 0;
        std::shared_ptr<const Kept> m_kept;
        std::vector<std::optional<Stamp>> m_looks; // by index in the kept entries
    };

    // The entries of one read of a folder, in place of every other: a file no longer untracked is
    // dropped. Entries without a settled stamp are not reused.
    void keep(const QString& folder, const QList<FileChanges>& entries,
              std::vector<std::optional<Stamp>> stamps);

    // The collation keys of the names in the lists these entries go into: most names of a long list
    // are untracked files', and they stay from read to read.
    PathOrder::KeptKeys& sortKeys() { return m_sortKeys; }

  private:
    qint64 m_settledAfter;
    PathOrder::KeptKeys m_sortKeys;
    mutable QMutex m_mutex;
    std::shared_ptr<const Kept> m_kept;
};

} // namespace corvask
