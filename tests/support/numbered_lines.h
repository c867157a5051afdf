#pragma once

#include <QByteArray>
#include <QHash>

namespace corvask::testing {

// A file's text of `count` lines, each its own number unless replaced: line 2 of
// numberedLines(3, {{2, "TWO"}}) is "TWO".
inline QByteArray numberedLines(int count, const QHash<int, QByteArray>& replaced = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, QByteArray::number(i)) + '\n';
    return text;
}

} // namespace corvask::testing
