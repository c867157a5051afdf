#pragma once

#include <QByteArray>

namespace corvask::bench {

// Terminal output of the given size: lines of plain words mixed with 16-colour, 256-colour and
// true-colour SGR codes.
QByteArray mixedTerminalText(qsizetype size);

} // namespace corvask::bench
