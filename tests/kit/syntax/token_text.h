#pragma once

#include "kit/syntax/syntax_token.h"

#include <QStringList>

namespace corvask::testing {

// "number 4-5, comment 7-14": token lists written so a failing comparison shows both sides readably.
inline QString tokenText(const LineTokens& tokens) {
    static const char* const names[] = {"keyword", "string",   "comment", "number",
                                        "type",    "function", "property"};
    QStringList parts;
    for (const SyntaxToken& token : tokens)
        parts << QStringLiteral("%1 %2-%3")
                     .arg(QLatin1String(names[int(token.kind)]))
                     .arg(token.range.lowerBound)
                     .arg(token.range.upperBound);
    return parts.join(QStringLiteral(", "));
}

// The token text of each line.
inline QStringList lineTexts(const QList<LineTokens>& lines) {
    QStringList texts;
    for (const LineTokens& line : lines)
        texts << tokenText(line);
    return texts;
}

} // namespace corvask::testing
