#include "kit/review/review_note.h"

#include <QHashFunctions>

namespace corvask {

ReviewNote ReviewNote::make(QString worktree, QString path, Side side, qint64 line, QString lineText,
                            QString excerpt, QString body) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return ReviewNote{
        QUuid::createUuid(), std::move(worktree), std::move(path), side, line, std::move(lineText),
        std::move(excerpt),  std::move(body),     Status::open,    now,  now};
}

QString ReviewNote::rawValue(Status status) {
    switch (status) {
    case Status::open:
        return QStringLiteral("open");
    case Status::requested:
        return QStringLiteral("requested");
    case Status::verifying:
        return QStringLiteral("verifying");
    case Status::resolved:
        return QStringLiteral("resolved");
    }
    return {};
}

std::optional<ReviewNote::Status> ReviewNote::statusFromRawValue(QStringView raw) {
    for (const Status status : allStatuses)
        if (rawValue(status) == raw) return status;
    return std::nullopt;
}

QString ReviewNote::title(Status status) {
    switch (status) {
    case Status::open:
        return QStringLiteral("Open");
    case Status::requested:
        return QStringLiteral("Sent to agent");
    case Status::verifying:
        return QStringLiteral("Checking fix");
    case Status::resolved:
        return QStringLiteral("Resolved");
    }
    return {};
}

QString ReviewNote::rawValue(Side side) {
    return side == Side::old ? QStringLiteral("old") : QStringLiteral("new");
}

std::optional<ReviewNote::Side> ReviewNote::sideFromRawValue(QStringView raw) {
    if (raw == u"old") return Side::old;
    if (raw == u"new") return Side::new_;
    return std::nullopt;
}

size_t qHash(const ReviewNote& note, size_t seed) {
    return qHashMulti(seed, note.id, note.worktree, note.path, int(note.side), note.line, note.lineText,
                      note.excerpt, note.body, int(note.status), note.createdAt, note.updatedAt);
}

} // namespace corvask
