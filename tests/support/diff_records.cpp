/*
 * Builds expected diff records for tests and turns records into text for failure messages. The
 * text is made in layers: a file's description appends its hunks, and a hunk's appends its lines.
 * The toString overloads sit in the same namespace as the record types, where QCOMPARE can find
 * them, and hand that text to Qt.
 */
#include "support/diff_records.h"

#include <QTest>

namespace corvask {

namespace {
// A side on which the line does not exist has no number and shows as "-".
QString number(const std::optional<int>& value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

QString describeLine(const DiffLine& line) {
    // Indexed by the numeric value of the line's kind, so the order must match the enum: context,
    // added, removed.
    static const char markers[] = {' ', '+', '-'};
    // An added line "x" with new number 3 reads "+ - 3 |x|"; the bars make spaces at either end
    // visible. Passing all the strings in one call keeps a "%1" inside the line's text from being
    // replaced.
    return QStringLiteral("%1 %2 %3 |%4|%5")
        .arg(QString(QLatin1Char(markers[int(line.kind)])), number(line.oldNumber), number(line.newNumber),
             line.text, line.noNewlineAtEnd ? QStringLiteral(" (no newline)") : QString());
}

QString describeHunk(const DiffHunk& hunk) {
    // The section goes in last, so a "%1" in it cannot take the place of a number.
    QString text = QStringLiteral("@@ -%1,%2 +%3,%4 @@ %5\n")
                       .arg(hunk.oldStart)
                       .arg(hunk.oldCount)
                       .arg(hunk.newStart)
                       .arg(hunk.newCount)
                       .arg(hunk.section);
    for (const DiffLine& line : hunk.lines)
        text += describeLine(line) + QLatin1Char('\n');
    return text;
}
} // namespace

// Qt allocates the returned text with new[], and the caller must free it; QCOMPARE does so itself.
char* toString(const DiffLine& line) {
    return QTest::toString(describeLine(line));
}

char* toString(const DiffHunk& hunk) {
    return QTest::toString(describeHunk(hunk));
}

char* toString(const FileDiff& diff) {
    return QTest::toString(testing::describe(diff));
}

namespace testing {

DiffLine contextLine(const QString& text, int oldNumber, int newNumber) {
    return {.text = text, .oldNumber = oldNumber, .newNumber = newNumber, .kind = DiffLine::Kind::context};
}

DiffLine addedLine(const QString& text, int newNumber) {
    return {.text = text, .oldNumber = std::nullopt, .newNumber = newNumber, .kind = DiffLine::Kind::added};
}

DiffLine removedLine(const QString& text, int oldNumber) {
    return {.text = text, .oldNumber = oldNumber, .newNumber = std::nullopt, .kind = DiffLine::Kind::removed};
}

// Works on its own copy, so the line passed in stays unchanged.
DiffLine withoutNewline(DiffLine line) {
    line.noNewlineAtEnd = true;
    return line;
}

DiffHunk hunk(int oldStart, int oldCount, int newStart, int newCount, QList<DiffLine> lines,
              const QString& section) {
    // The values are matched by position, so they must follow the order of DiffHunk's fields.
    return {oldStart, oldCount, newStart, newCount, section, std::move(lines)};
}

QString describe(const FileDiff& diff) {
    QString text =
        QStringLiteral("%1 %2 -> %3 modes %4 -> %5%6%7\n")
            .arg(FileDiff::statusName(diff.status), diff.oldPath, diff.newPath,
                 diff.oldMode.value_or(QStringLiteral("-")), diff.newMode.value_or(QStringLiteral("-")),
                 diff.isBinary ? QStringLiteral(" binary") : QString(),
                 diff.isConflicted ? QStringLiteral(" conflicted") : QString());
    for (const DiffHunk& hunk : diff.hunks)
        text += describeHunk(hunk);
    return text;
}

} // namespace testing

} // namespace corvask
