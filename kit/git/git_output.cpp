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

} // namespace corvask::GitOutput
