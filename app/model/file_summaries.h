#pragma once

#include "kit/git/file_changes.h"

#include <QHash>
#include <QString>
#include <utility>

namespace corvask {

// What the views show of changed files that takes a walk of every line of their diffs (each file's
// fingerprint and its added and removed lines), worked out once per version of the file's diff. A version
// is known by the shared data of its hunk lists: every entry keeps a copy of the file, so that data stays
// alive and any edit of the diff detaches to new data.
class FileSummaries {
  public:
    struct Summary {
        QString fingerprint;
        std::pair<int, int> lineCounts; // added and removed lines over both parts
    };

    // Worked out on first use; files read off the GUI thread get theirs there (`madeFor`).
    QString fingerprint(const FileChanges& file) const { return of(file).fingerprint; }
    std::pair<int, int> lineCounts(const FileChanges& file) const { return of(file).lineCounts; }
    // Takes summaries worked out elsewhere for these very files.
    void seed(const QList<FileChanges>& files, const QList<Summary>& summaries);

    // The summaries of these files and no others, worked out at once: on a worker thread, so that the GUI
    // thread only takes the table.
    static FileSummaries madeFor(const QList<FileChanges>& files);

  private:
    struct Entry {
        FileChanges file;
        Summary summary;
    };
    static Summary summarize(const FileChanges& file);
    static bool sameVersion(const FileChanges& a, const FileChanges& b);
    const Summary& of(const FileChanges& file) const;

    mutable QHash<QString, Entry> m_entries;
};

} // namespace corvask
