/*
 * Cuts a text at its line feeds into strings that all point into one buffer.
 */
#include "kit/git/shared_lines.h"

namespace corvask::SharedLines {

Split split(QString text) {
    Split result;
    if (text.isEmpty()) {
        result.lines.append(QString());
        return result;
    }
    // The buffer becomes ours alone; each line feed becomes the terminator of the line before it.
    char16_t* characters = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    QString::DataPointer& whole = text.data_ptr();
    auto line = [&](qsizetype start, qsizetype length) {
        // A DataPointer built this way takes no reference yet drops one when destroyed, so it is
        // counted here.
        whole.d->ref();
        return QString(QString::DataPointer(whole.d, whole.ptr + start, length));
    };

    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (characters[i] != u'\n') continue;
        characters[i] = u'\0';
        result.lines.append(line(start, i - start));
        start = i + 1;
    }
    // "a\nb\n" leaves start at 4, the size, so no empty line follows; "a\nb" leaves 2 of 3 and b
    // is appended.
    result.endsWithLineFeed = start == size;
    if (!result.endsWithLineFeed) result.lines.append(line(start, size - start));
    return result;
}

} // namespace corvask::SharedLines
