/*
 * Reads conflict regions out of a file's lines, writes them back with markers, and resolves them
 * by a choice. Parsing walks from the start marker through ours, an optional base and theirs, and
 * yields a region only once the end marker is found. Marker recognition is strict, so that content
 * merely resembling a marker stays content. Lines keep their terminators throughout, and a missing
 * one is added only where another line must follow.
 */
#include "kit/history/conflict_hunk.h"

#include <QTextBoundaryFinder>

namespace corvask {

namespace {

bool isNewline(QChar c) {
    return (c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

QStringView trimmingNewlines(QStringView line) {
    // Terminators are stripped from both ends, so a marker line matches whether it ends in "\n",
    // "\r\n" or nothing.
    while (!line.isEmpty() && isNewline(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && isNewline(line.back()))
        line.chop(1);
    return line;
}

// A combining mark after a marker character joins it into another character.
bool isCharacterBoundary(QStringView text, qsizetype position) {
    if (position >= text.size()) return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(position);
    return finder.isAtBoundary();
}

bool isWhiteSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString markerLine(const QString& marker, const QString& label) {
    QString line = marker + QLatin1Char(' ') + label;
    qsizetype start = 0, end = line.size();
    // An empty label leaves a space after the marker; trimming turns "<<<<<<< " into the bare
    // marker before the line feed is added.
    while (start < end && isWhiteSpace(line[start]))
        ++start;
    while (end > start && isWhiteSpace(line[end - 1]))
        --end;
    return line.sliced(start, end - start) + QLatin1Char('\n');
}

bool isSeparator(const QString& line) {
    const std::optional<QString> label = ConflictHunk::markerLabel(line, ConflictHunk::separator);
    // A separator with a label, such as "======= x", counts as content.
    return label && label->isEmpty();
}

} // namespace

std::optional<QString> ConflictHunk::markerLabel(const QString& line, const QString& marker) {
    const QStringView text = trimmingNewlines(line);
    if (!text.startsWith(marker) || !isCharacterBoundary(text, marker.size())) return std::nullopt;
    if (text.size() == marker.size()) return QString();
    // Just one space is consumed, so a second one becomes part of the label. A combining mark on
    // that space makes it another character, and the line is then no marker.
    if (text[marker.size()] != u' ' || !isCharacterBoundary(text, marker.size() + 1)) return std::nullopt;
    return text.sliced(marker.size() + 1).toString();
}

// `start` must be a valid index, as it is read unchecked. Which markers count depends on the
// section: a start marker ends the parse within ours but is plain content in base or theirs.
std::optional<ConflictHunk::Parsed> ConflictHunk::parse(const QStringList& lines, qsizetype start) {
    enum class State { ours, base, theirs } state = State::ours;
    ConflictHunk hunk;
    hunk.oursLabel = markerLabel(lines[start], startMarker).value_or(QString());
    hunk.line = int(start + 1);
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        switch (state) {
        case State::ours:
            if (std::optional<QString> label = markerLabel(line, baseMarker)) {
                hunk.baseLabel = *label;
                // Sets an empty list rather than leaving it absent, so a base section without
                // lines is still written back with its marker.
                hunk.base = QStringList();
                state = State::base;
            } else if (isSeparator(line)) {
                state = State::theirs;
            } else if (markerLabel(line, startMarker)) {
                return std::nullopt;
            } else {
                hunk.ours.append(line);
            }
            break;
        case State::base:
            if (isSeparator(line))
                state = State::theirs;
            else
                hunk.base->append(line);
            break;
        case State::theirs:
            if (std::optional<QString> label = markerLabel(line, endMarker)) {
                hunk.theirsLabel = *label;
                // With the end marker at index 9, `next` is 10, where a caller can resume.
                return Parsed{std::move(hunk), i + 1};
            }
            hunk.theirs.append(line);
            break;
        }
    }
    return std::nullopt;
}

QStringList ConflictHunk::markedText() const {
    QStringList lines{markerLine(startMarker, oursLabel)};
    // Each section is closed with a line feed, or the marker after it would be glued to its last
    // line and no longer be recognised.
    lines += endingInNewline(ours);
    if (base) {
        lines.append(markerLine(baseMarker, baseLabel));
        lines += endingInNewline(*base);
    }
    lines.append(separator + QLatin1Char('\n'));
    lines += endingInNewline(theirs);
    lines.append(markerLine(endMarker, theirsLabel));
    return lines;
}

QStringList ConflictHunk::resolved(ConflictChoice choice) const {
    switch (choice) {
    case ConflictChoice::ours:
        return ours;
    case ConflictChoice::theirs:
        return theirs;
    case ConflictChoice::oursThenTheirs:
        return joinedLines(ours, theirs);
    case ConflictChoice::theirsThenOurs:
        return joinedLines(theirs, ours);
    }
    // Reached only by a value outside the four choices.
    return {};
}

QStringList ConflictHunk::endingInNewline(QStringList lines) {
    if (!lines.isEmpty() && !lines.last().endsWith(u'\n')) lines.last() += QLatin1Char('\n');
    return lines;
}

size_t qHash(const ConflictHunk& hunk, size_t seed) {
    // Hashing whether a base exists sets an absent base apart from an empty one, as equality does.
    return qHashMulti(seed, hunk.ours, hunk.base.value_or(QStringList()), hunk.base.has_value(), hunk.theirs,
                      hunk.oursLabel, hunk.baseLabel, hunk.theirsLabel, hunk.line);
}

} // namespace corvask
