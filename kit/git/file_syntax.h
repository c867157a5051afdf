#pragma once

#include "kit/syntax/syntax_grammar.h"
#include "kit/syntax/syntax_token.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvask {

// One version of a file split into lines, with the syntax tokens of each line. Built once per file
// version, then only read.
struct FileSyntax {
    QStringList lines;        // split at every line feed, empty pieces kept; a carriage return stays
    QList<LineTokens> tokens; // one list per line

    FileSyntax() = default;
    // Highlights the whole text with the grammar of the file's path.
    FileSyntax(SyntaxGrammar grammar, const QString& text);
};

} // namespace corvask
