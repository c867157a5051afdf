#pragma once

#include "kit/history/conflict_choice.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

// One conflict region of a file. Every line keeps its own terminator ("\n" or "\r\n"); the marker
// lines belong to no list.
struct ConflictHunk {
    QStringList ours;
    std::optional<QStringList> base; // only with a base marker (diff3 conflict style)
    QStringList theirs;
    QString oursLabel;   // the text after the start marker
    QString baseLabel;   // "" without a base section
    QString theirsLabel; // the text after the end marker
    int line = 0;        // 1-based line of the start marker

    static inline const QString startMarker = QStringLiteral("<<<<<<<");
    static inline const QString baseMarker = QStringLiteral("|||||||");
    static inline const QString separator = QStringLiteral("=======");
    static inline const QString endMarker = QStringLiteral(">>>>>>>");

    // The label when the line is the marker alone or the marker, one space and a label; absent for
    // any other line (an eighth marker character or a letter right after the marker is text).
    static std::optional<QString> markerLabel(const QString& line, const QString& marker);

    struct Parsed;
    // The region whose start marker is at `start`; absent when it has no end marker or a second
    // start marker comes before its base or separator.
    static std::optional<Parsed> parse(const QStringList& lines, qsizetype start);

    // The region as lines with markers rewritten from the labels, every marker line ending in "\n".
    QStringList markedText() const;
    // The lines a choice keeps.
    QStringList resolved(ConflictChoice choice) const;

    // The list with "\n" appended to its last line when that line has no line feed.
    static QStringList endingInNewline(QStringList lines);

    friend bool operator==(const ConflictHunk&, const ConflictHunk&) = default;
};

struct ConflictHunk::Parsed {
    ConflictHunk hunk;
    qsizetype next = 0; // the index after the end marker
};

size_t qHash(const ConflictHunk& hunk, size_t seed = 0);

} // namespace corvask
