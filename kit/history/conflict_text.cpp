/*
 * Cuts a conflicted text into runs of plain lines and parsed conflict regions, and joins them back
 * into text. The constructor parses once and fills the piece list. hunks() and text() both walk
 * that list in order, so a hunk's position in one is its index in the other.
 */
#include "kit/history/conflict_text.h"

namespace corvask {

QStringList ConflictText::splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype feed = text.indexOf(u'\n', start);
        // The last line may have no feed: "a\nb" gives "a\n" and "b".
        const qsizetype end = feed < 0 ? text.size() : feed + 1;
        lines.append(text.sliced(start, end - start));
        start = end;
    }
    return lines;
}

ConflictText::ConflictText(const QString& text) {
    const QStringList lines = splitLines(text);
    QStringList common;
    qsizetype i = 0;
    while (i < lines.size()) {
        if (ConflictHunk::markerLabel(lines[i], ConflictHunk::startMarker)) {
            if (std::optional<ConflictHunk::Parsed> parsed = ConflictHunk::parse(lines, i)) {
                // The exchange leaves `common` empty for the run after this hunk.
                if (!common.isEmpty()) pieces.append(Piece(std::exchange(common, {})));
                pieces.append(Piece(std::move(parsed->hunk)));
                i = parsed->next;
                continue;
            }
        }
        // A start marker that does not parse lands here as one plain line, so the scan resumes on
        // the very next line and can still find a region there.
        common.append(lines[i]);
        ++i;
    }
    if (!common.isEmpty()) pieces.append(Piece(common));
}

QList<ConflictHunk> ConflictText::hunks() const {
    QList<ConflictHunk> result;
    for (const Piece& piece : pieces)
        if (const auto* hunk = std::get_if<ConflictHunk>(&piece)) result.append(*hunk);
    return result;
}

QString ConflictText::text(qsizetype resolvingHunk, ConflictChoice with) const {
    QString result;
    qsizetype index = 0;
    for (const Piece& piece : pieces) {
        if (const auto* common = std::get_if<QStringList>(&piece)) {
            result += common->join(QString());
            continue;
        }
        const ConflictHunk& hunk = std::get<ConflictHunk>(piece);
        result += (index == resolvingHunk ? hunk.resolved(with) : hunk.markedText()).join(QString());
        ++index;
    }
    return result;
}

} // namespace corvask
