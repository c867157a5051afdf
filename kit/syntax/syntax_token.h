#pragma once

#include <QList>

namespace corvask {

// One coloured stretch of one line. Offsets count user-perceived characters (extended grapheme
// clusters) of the line, from 0; the range is half-open.
struct SyntaxToken {
    enum class Kind { keyword, string, comment, number, type, function, property };

    struct Range {
        int lowerBound = 0;
        int upperBound = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    Range range;
    Kind kind = Kind::keyword;

    friend bool operator==(const SyntaxToken&, const SyntaxToken&) = default;
};

// The tokens of one line, ascending and without overlaps.
using LineTokens = QList<SyntaxToken>;

} // namespace corvask
