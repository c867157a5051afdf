#pragma once

#include <QString>
#include <QStringView>

namespace corvask::SharedLines {

// The part of a text's buffer from start, as a string that shares the buffer.
inline QString sharedPart(QString::DataPointer& whole, qsizetype start, qsizetype length) {
    whole.d->ref();
    return QString(QString::DataPointer(whole.d, whole.ptr + start, length));
}

// Hands each line of the text to `take` in order, the lines sharing the text's one buffer, each
// still zero-terminated like any string: a file of a million lines costs one allocation, not a
// million. An empty text is one empty line; a final line feed ends the last line and starts no new
// one. Returns whether the last line was followed by a line feed.
template <typename Take> bool forEachLine(QString text, Take take) {
    if (text.isEmpty()) {
        take(QString());
        return false;
    }
    // The buffer becomes ours alone; each line feed becomes the terminator of the line before it.
    char16_t* const characters = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    const QStringView whole(characters, size);
    qsizetype start = 0;
    for (qsizetype end; (end = whole.indexOf(u'\n', start)) >= 0; start = end + 1) {
        characters[end] = u'\0';
        take(sharedPart(text.data_ptr(), start, end - start));
    }
    if (start == size) return true;
    take(sharedPart(text.data_ptr(), start, size - start));
    return false;
}

} // namespace corvask::SharedLines
