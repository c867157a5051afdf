#include "kit/review/review_store.h"

#include "kit/app_support.h"
#include "kit/error.h"
#include "kit/git/fnv1a.h"
#include "kit/own_file.h"
#include "kit/review/review_record_coding.h"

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
    OwnFile::Reading reading;
    try {
        reading = OwnFile::read(fileUrl, recordLimit);
    } catch (const Error& error) {
        unmoved = error.errorDescription();
        return ReviewRecord();
    }
    if (reading.copy) setAsideCopies.append(*reading.copy);
    if (!reading.bytes) return ReviewRecord();
    try {
        ReviewRecord record = ReviewRecordCoding::decode(*reading.bytes);
        record.pruneDiscards(QDateTime::currentDateTimeUtc());
        return record;
    } catch (const Error& error) {
        setAside(error.errorDescription());
        return ReviewRecord();
    }
}

void ReviewStore::setAside(const QString& reason) {
    try {
        setAsideCopies.append(OwnFile::setAside(fileUrl, reason));
    } catch (const Error& error) {
        unmoved = error.errorDescription();
    }
}

void ReviewStore::save(const ReviewRecord& record) {
    QMutexLocker locker(&lock);
    // The file that could not be moved is still there: it is moved now or kept, never written over.
    if (unmoved) {
        unmoved.reset();
        const QFileInfo there(fileUrl);
        if (there.exists() || there.isSymLink()) setAside(QStringLiteral("could not be used"));
        if (unmoved) throw PlainError(OwnFile::failureText(fileUrl, *unmoved));
    }
    if (std::optional<QString> copy = OwnFile::write(fileUrl, ReviewRecordCoding::encode(record)))
        setAsideCopies.append(*copy);
}

QStringList ReviewStore::takeSetAside() {
    QMutexLocker locker(&lock);
    return std::exchange(setAsideCopies, {});
}

} // namespace corvask
