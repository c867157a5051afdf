#pragma once

#include "kit/review/review_record.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

// The review record file of one repository: <folder>/<fnv1a of the repository path>.json, the folder being
// the data folder's "repositories" unless another is given. Load and save may run on any thread; the
// store's lock keeps them one at a time.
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
    // Writes the whole record atomically, never through a link (see OwnFile::write). Throws PlainError
    // naming the file and what to do.
    void save(const ReviewRecord& record);
    // Where load and save moved what they could not use, since the last call.
    QStringList takeSetAside();

  private:
    // Renames the file to <name>.unreadable-<UTC time> and logs it. Where that fails, the next save tries
    // again and fails rather than write over the file.
    void setAside(const QString& reason);

    const QString fileUrl;
    QMutex lock;
    QStringList setAsideCopies;
    std::optional<QString> unmoved; // why the file that could not be used could not be moved either
};

} // namespace corvask
