#pragma once

#include <QChar>
#include <QStringView>

namespace corvask {

// "Spaces and tabs" in configuration text: the Unicode space separators and the horizontal tab, never a
// line break.
inline bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

inline QStringView trimmedBlank(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace corvask
