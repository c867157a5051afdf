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

} // namespace corvask::GitOutput
