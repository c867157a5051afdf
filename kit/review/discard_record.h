#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>

namespace corvask {

// A discarded working-tree change, kept so that it can be undone.
struct DiscardRecord {
    QUuid id;
    QString worktree;
    QString path;                    // repository-relative
    QString patch;                   // line discard: the patch applied in reverse; empty for a whole file
    std::optional<QString> blob;     // whole file: the content saved before; absent when there was no file
    std::optional<bool> wholeFile;   // true for a whole file; absent (false) for a line discard
    std::optional<QString> leftBlob; // whole file: the content the discard left behind
    QDateTime date;

    // A fresh id, dated now.
    static DiscardRecord lineDiscard(QString worktree, QString path, QString patch);
    static DiscardRecord wholeFileDiscard(QString worktree, QString path, std::optional<QString> blob,
                                          QString leftBlob);

    friend bool operator==(const DiscardRecord&, const DiscardRecord&) = default;
};

size_t qHash(const DiscardRecord& record, size_t seed = 0);

} // namespace corvask
