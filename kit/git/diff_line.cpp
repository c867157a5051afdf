#include "kit/git/diff_line.h"

#include "kit/optional_hash.h"

namespace corvask {

size_t qHash(const DiffLine& line, size_t seed) {
    return qHashMulti(seed, int(line.kind), line.text, qHashOptional(line.oldNumber), qHashOptional(line.newNumber),
                      line.noNewlineAtEnd);
}

} // namespace corvask
