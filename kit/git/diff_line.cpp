/*
 * Gives the marker texts that a patch puts before or after a line, and hashes lines.
 */
#include "kit/git/diff_line.h"

#include "kit/optional_hash.h"

namespace corvask {

QChar DiffLine::marker(Kind kind) {
    switch (kind) {
    case Kind::added:
        return QLatin1Char('+');
    case Kind::removed:
        return QLatin1Char('-');
    case Kind::context:
        // Context shares the final return, which also gives every path a result.
        break;
    }
    return QLatin1Char(' ');
}

QString DiffLine::noNewlineMarker() {
    return QStringLiteral("\\ No newline at end of file");
}

// Takes in all the fields that operator== compares; a field added there belongs here too.
size_t qHash(const DiffLine& line, size_t seed) {
    return qHashMulti(seed, int(line.kind), line.text, qHashOptional(line.oldNumber),
                      qHashOptional(line.newNumber), line.noNewlineAtEnd);
}

} // namespace corvask
