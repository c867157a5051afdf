#include "kit/review/review_store.h"

#include "kit/app_support.h"
#include "kit/error.h"
#include "kit/git/bounded_file.h"
#include "kit/git/fnv1a.h"
#include "kit/own_file.h"
#include "kit/review/review_record_coding.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace corvask {

namespace {

// Far beyond any record of notes and rounds; a larger file is damage, not a record.
constexpr qint64 recordLimit = qint64(256) << 20;

} // namespace

ReviewStore::ReviewStore(const QString& repositoryPath, const std::optional<QString>& folder)
    : fileUrl(folder.value_or(AppSupport::directory() + QStringLiteral("/repositories")) + QLatin1Char('/') +
              fnv1a(repositoryPath) + QStringLiteral(".json")) {}

ReviewRecord ReviewStore::load() {
    QMutexLocker locker(&lock);
    if (!QFile::exists(fileUrl)) return ReviewRecord();
    // A FIFO or device in the record's place must not hang the load.
    const std::optional<QByteArray> data = BoundedFile::readWhole(fileUrl, recordLimit);
    if (!data) {
        const QFileInfo info(fileUrl);
        setAside(!info.isFile()              ? QStringLiteral("not a regular file")
                 : info.size() > recordLimit ? QStringLiteral("larger than %1 bytes").arg(recordLimit)
                                             : QStringLiteral("could not be read"));
        return ReviewRecord();
    }
    try {
        ReviewRecord record = ReviewRecordCoding::decode(*data);
        record.pruneDiscards(QDateTime::currentDateTimeUtc());
        return record;
    } catch (const Error& error) {
        setAside(error.errorDescription());
        return ReviewRecord();
    }
}

void ReviewStore::setAside(const QString& reason) {
    try {
        OwnFile::setAside(fileUrl, reason);
    } catch (const Error&) {
        // Logged; the next save fails and says so.
    }
}

void ReviewStore::save(const ReviewRecord& record) {
    QMutexLocker locker(&lock);
    OwnFile::write(fileUrl, ReviewRecordCoding::encode(record));
}

} // namespace corvask
