/*
 * Makes the two kinds of discard record and hashes them. Both factories fill the fields by
 * position, so a change in the struct's field order must be followed here.
 */
#include "kit/review/discard_record.h"

#include "kit/optional_hash.h"

namespace corvask {

// wholeFile is left absent, not set to false: the two compare unequal.
DiscardRecord DiscardRecord::lineDiscard(QString worktree, QString path, QString patch) {
    return DiscardRecord{
        QUuid::createUuid(), std::move(worktree), std::move(path), std::move(patch),
        std::nullopt,        std::nullopt,        std::nullopt,    QDateTime::currentDateTimeUtc()};
}

DiscardRecord DiscardRecord::wholeFileDiscard(QString worktree, QString path, std::optional<QString> blob,
                                              QString leftBlob) {
    return DiscardRecord{QUuid::createUuid(), std::move(worktree),
                         std::move(path),     QString(),
                         std::move(blob),     true,
                         std::move(leftBlob), QDateTime::currentDateTimeUtc()};
}

// Takes in the same fields as the defaulted comparison, so that equal records hash alike.
size_t qHash(const DiscardRecord& record, size_t seed) {
    return qHashMulti(seed, record.id, record.worktree, record.path, record.patch, qHashOptional(record.blob),
                      qHashOptional(record.wholeFile), qHashOptional(record.leftBlob), record.date);
}

} // namespace corvask
