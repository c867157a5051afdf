#include "kit/review/review_store.h"

#include "kit/app_support.h"
#include "kit/error.h"
#include "kit/git/fnv1a.h"
#include "kit/own_file.h"
#include "kit/own_file_lock.h"
#include "kit/review/review_record_coding.h"
#include "kit/review/review_record_merge.h"

#include <QDateTime>
#include <QFileInfo>

#include <utility>

namespace corvask {

namespace {

// Far beyond any record of notes and rounds, and as far as the window stays responsive with tens of
// thousands of notes (the review-record-size benchmark): a larger file is set aside, not loaded.
constexpr qint64 recordLimit = qint64(32) << 20;

} // namespace

ReviewStore::ReviewStore(const QString& repositoryPath, const std::optional<QString>& folder)
    : fileUrl(folder.value_or(AppSupport::directory() + QStringLiteral("/repositories")) + QLatin1Char('/') +
              fnv1a(repositoryPath) + QStringLiteral(".json")) {}

ReviewRecord ReviewStore::load() {
    QMutexLocker locker(&lock);
    return read().value_or(ReviewRecord());
}

std::optional<ReviewRecord> ReviewStore::loadIfChanged() {
    QMutexLocker locker(&lock);
    // Saves replace the file whole, so a file with the stamp last seen holds what was seen.
    if (OwnFile::stamp(fileUrl) == seen) return std::nullopt;
    return read();
}

std::optional<ReviewRecord> ReviewStore::read() {
    seen = OwnFile::stamp(fileUrl);
    OwnFile::Reading reading;
    try {
        reading = OwnFile::read(fileUrl, recordLimit);
    } catch (const Error& error) {
        unmoved = error.errorDescription();
        return std::nullopt;
    }
    if (reading.copy) setAsideCopies.append(*reading.copy);
    if (!reading.bytes) return std::nullopt;
    try {
        ReviewRecord record = ReviewRecordCoding::decode(*reading.bytes);
        record.pruneDiscards(QDateTime::currentDateTimeUtc());
        return record;
    } catch (const Error& error) {
        setAside(error.errorDescription());
        return std::nullopt;
    }
}

void ReviewStore::setAside(const QString& reason) {
    try {
        setAsideCopies.append(OwnFile::setAside(fileUrl, reason));
    } catch (const Error& error) {
        unmoved = error.errorDescription();
    }
}

ReviewRecord ReviewStore::save(const ReviewRecord& base, const ReviewRecord& mine) {
    return write(base, mine);
}

void ReviewStore::save(const ReviewRecord& record) {
    write(std::nullopt, record);
}

ReviewRecord ReviewStore::write(const std::optional<ReviewRecord>& base, const ReviewRecord& mine) {
    QMutexLocker locker(&lock);
    // The file that could not be moved is still there: it is moved now or kept, never written over.
    if (unmoved) {
        unmoved.reset();
        const QFileInfo there(fileUrl);
        if (there.exists() || there.isSymLink()) setAside(QStringLiteral("could not be used"));
        if (unmoved) throw PlainError(OwnFile::failureText(fileUrl, *unmoved));
    }
    const OwnFileLock held(fileUrl);
    const std::optional<ReviewRecord> theirs = read();
    if (unmoved) throw PlainError(OwnFile::failureText(fileUrl, *unmoved));
    const ReviewRecord merged = theirs && base ? ReviewRecordMerge::merge(*base, mine, *theirs) : mine;
    if (std::optional<QString> copy = OwnFile::write(fileUrl, ReviewRecordCoding::encode(merged)))
        setAsideCopies.append(*copy);
    seen = OwnFile::stamp(fileUrl);
    return merged;
}

QStringList ReviewStore::takeSetAside() {
    QMutexLocker locker(&lock);
    return std::exchange(setAsideCopies, {});
}

} // namespace corvask
