#pragma once

#include "kit/git/file_changes.h"

#include <QHash>
#include <QString>

namespace corvask {

// Fingerprints of changed files, each worked out once per version of the file's diff. A version is known by
// the shared data of its hunk lists: every entry keeps a copy of the file, so that data stays alive and any
// edit of the diff detaches to new data.
class FileFingerprints {
  public:
    // Worked out on first use; files read off the GUI thread get theirs there (`madeFor`).
    QString of(const FileChanges& file) const;
    // Takes fingerprints worked out elsewhere for these very files.
    void seed(const QList<FileChanges>& files, const QStringList& fingerprints);

    // The fingerprints of these files and no others, worked out at once: on a worker thread, so that the
    // GUI thread only takes the table.
    static FileFingerprints madeFor(const QList<FileChanges>& files);

  private:
    struct Entry {
        FileChanges file;
        QString fingerprint;
    };
    static bool sameVersion(const FileChanges& a, const FileChanges& b);

    mutable QHash<QString, Entry> m_entries;
};

} // namespace corvask
