/*
 * Trims a view without copying, so the result lives only as long as the caller's text.
 */
#include "kit/history/spaces.h"

namespace corvask {

namespace {
bool isSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

QStringView trimmedSpaces(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    // Text of spaces alone stops here at begin and gives an empty view.
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace corvask
