#pragma once

#include "kit/own_file.h"
#include "kit/review/review_record.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

// The review record file of one repository: <folder>/<fnv1a of the repository path>.json, the folder being
// the data folder's "repositories" unless another is given. Load and save may run on any thread; the
// store's lock keeps them one at a time.
//
// Instances of the program on one home share the file. Each save takes the file's lock (OwnFileLock),
// reads what is there, joins it with this instance's record (ReviewRecordMerge, from the record as this
// instance last read or wrote it) and writes the result atomically before it lets go, so what another
// instance added, changed or deleted meanwhile is kept as such; loadIfChanged() gives what another
// instance wrote, for the model to take in.
class ReviewStore {
  public:
    explicit ReviewStore(const QString& repositoryPath, const std::optional<QString>& folder = std::nullopt);
    ReviewStore(const ReviewStore&) = delete;
    ReviewStore& operator=(const ReviewStore&) = delete;

    const QString& url() const { return fileUrl; }

    // The record in the file, without discard records older than their lifetime; the empty record when
    // there is no file. A file that cannot be read or decoded, or is larger than 32 MB, is
    // moved aside (and logged) so that no later save can overwrite the user's notes and rounds.
    ReviewRecord load();
    // The record in the file when the file is no longer the one this store last read or wrote, as
    // load() gives it; nothing when it is the same, or when nothing usable is there.
    std::optional<ReviewRecord> loadIfChanged();
    // Writes `mine` joined with the record in the file (`base` being the record as this store last read
    // or wrote it; a file that is missing or set aside adds nothing), under the file's lock, atomically
    // and never through a link (see OwnFile::write). Answers the record written. Throws PlainError
    // naming the file and what to do.
    ReviewRecord save(const ReviewRecord& base, const ReviewRecord& mine);
    // Replaces what the file holds with the record, as the same save from the file's own record would.
    void save(const ReviewRecord& record);
    // Where load and save moved what they could not use, since the last call.
    QStringList takeSetAside();

  private:
    // The record in the file; nothing when there is no file or it was set aside.
    std::optional<ReviewRecord> read();
    // The save under the lock; without a base the record replaces the file's.
    ReviewRecord write(const std::optional<ReviewRecord>& base, const ReviewRecord& mine);
    // Renames the file to <name>.unreadable-<UTC time> and logs it. Where that fails, the next save tries
    // again and fails rather than write over the file.
    void setAside(const QString& reason);

    const QString fileUrl;
    QMutex lock;
    QStringList setAsideCopies;
    std::optional<QString> unmoved;     // why the file that could not be used could not be moved either
    std::optional<OwnFile::Stamp> seen; // the file as last read or written here
};

} // namespace corvask
