#include "kit/git/file_syntax.h"

namespace corvask {

FileSyntax::FileSyntax(SyntaxGrammar grammar, const QString& text)
    : lines(text.split(QLatin1Char('\n'))), tokens(SyntaxGrammar::tokens(text, grammar)) {
    // Lookups by line number rely on one list per line.
    tokens.resize(lines.size());
}

} // namespace corvask
