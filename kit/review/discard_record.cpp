#include "kit/review/discard_record.h"

#include <QHashFunctions>

namespace corvask {

DiscardRecord DiscardRecord::lineDiscard(QString worktree, QString path, QString patch) {
    return DiscardRecord{QUuid::createUuid(), std::move(worktree), std::move(path), std::move(patch),
                         std::nullopt, std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc()};
}

DiscardRecord DiscardRecord::wholeFileDiscard(QString worktree, QString path, std::optional<QString> blob,
                                              QString leftBlob) {
    return DiscardRecord{QUuid::createUuid(), std::move(worktree), std::move(path), QString(),
                         std::move(blob), true, std::move(leftBlob), QDateTime::currentDateTimeUtc()};
}

size_t qHash(const DiscardRecord& record, size_t seed) {
    const auto optionalText = [](const std::optional<QString>& text) { return text ? qHash(*text) + 1 : 0; };
    return qHashMulti(seed, record.id, record.worktree, record.path, record.patch, optionalText(record.blob),
                      record.wholeFile ? int(*record.wholeFile) + 1 : 0, optionalText(record.leftBlob),
                      record.date);
}

} // namespace corvask
