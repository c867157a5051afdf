#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace corvask {

// A note on one line of a diff.
struct ReviewNote {
    enum class Status { open, requested, verifying, resolved };
    enum class Side { old, new_ };

    QUuid id;
    QString worktree; // path of the worktree the note belongs to
    QString path;     // repository-relative path of the file
    Side side = Side::new_;
    qint64 line = 0; // old line number for the old side, new line number for the new side
    QString lineText;
    QString excerpt; // the diff lines shown with the note; may be empty
    QString body;
    Status status = Status::open;
    QDateTime createdAt;
    QDateTime updatedAt;

    // A fresh id, open, created and updated now.
    static ReviewNote make(QString worktree, QString path, Side side, qint64 line, QString lineText,
                           QString excerpt, QString body);

    bool isUnresolved() const { return status != Status::resolved; }

    friend bool operator==(const ReviewNote&, const ReviewNote&) = default;

    static QString rawValue(Status status);
    static std::optional<Status> statusFromRawValue(QStringView raw);
    static QString title(Status status);
    static inline constexpr Status allStatuses[] = {Status::open, Status::requested, Status::verifying,
                                                    Status::resolved};

    static QString rawValue(Side side);
    static std::optional<Side> sideFromRawValue(QStringView raw);
};

size_t qHash(const ReviewNote& note, size_t seed = 0);

} // namespace corvask
