#pragma once

#include "kit/history/conflict_hunk.h"

#include <QList>
#include <QString>
#include <variant>

namespace corvask {

// A conflicted file's text cut into common lines and conflict regions, in file order. Two common
// pieces never follow each other; an empty text has no pieces.
struct ConflictText {
    // Lines outside any conflict, or one conflict region.
    using Piece = std::variant<QStringList, ConflictHunk>;

    QList<Piece> pieces;

    ConflictText() = default;
    // Malformed regions (no end marker, a nested start marker) stay common text.
    explicit ConflictText(const QString& text);

    QList<ConflictHunk> hunks() const;
    // The whole text with hunk `index` resolved by the choice and every other hunk written back
    // with markers; an index that matches no hunk resolves nothing.
    QString text(qsizetype resolvingHunk, ConflictChoice with) const;

    // Cut after every "\n" (so "\r\n" stays whole); each line keeps its terminator, a lone "\r"
    // ends nothing.
    static QStringList splitLines(const QString& text);

    friend bool operator==(const ConflictText&, const ConflictText&) = default;
};

} // namespace corvask
