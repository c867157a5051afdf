#pragma once

#include <QList>
#include <QString>

namespace corvask::SharedLines {

struct Split {
    QList<QString> lines;
    bool endsWithLineFeed = false; // the last line was followed by a line feed
};

// Splits a text at line feeds into lines that share the text's one buffer, each still
// zero-terminated like any string: a file of a million lines costs one allocation, not a million.
// An empty text is one empty line; a final line feed ends the last line and starts no new one.
Split split(QString text);

} // namespace corvask::SharedLines
