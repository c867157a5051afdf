/*
 * Splits raw git output into lines, NUL-ended fields or status paths. The splitters drop empty
 * pieces, so the terminator after the last record adds no blank entry.
 */
#include "kit/git/git_output.h"

namespace corvask::GitOutput {

namespace {
bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}
} // namespace

QString trimmingLineBreaks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isLineBreak(text[start]))
        ++start;
    while (end > start && isLineBreak(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QStringList lines(const QString& output) {
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList zeroSeparated(const QString& output) {
    return output.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

// For "R  new.txt\0old.txt\0" the first record gives "new.txt" and sets skipNext, so "old.txt" is
// passed over. Parsed as a record, it would lose three characters and appear as ".txt".
QStringList statusPaths(QStringView output) {
    QStringList paths;
    bool skipNext = false;
    for (const QStringView record : output.tokenize(QChar(0), Qt::SkipEmptyParts)) {
        if (skipNext) {
            skipNext = false;
            continue;
        }
        // A record needs two status columns, a space and at least one path character.
        if (record.size() < 4) continue;
        paths.append(record.sliced(3).toString());
        // git writes the intent-to-add side of a rename in the second column (" R new\0old\0").
        const auto isRenameOrCopy = [](QChar status) { return status == u'R' || status == u'C'; };
        skipNext = isRenameOrCopy(record[0]) || isRenameOrCopy(record[1]);
    }
    return paths;
}

} // namespace corvask::GitOutput
