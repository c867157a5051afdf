/*
 * Supplies the text of one error and a hash that combines a Tracking's upstream with its ahead and
 * behind counts.
 */
#include "kit/git/repository.h"

#include "kit/optional_hash.h"

namespace corvask {

QString Repository::ChangedSinceDiscard::errorDescription() const {
    return QStringLiteral("The file changed after it was discarded.");
}

size_t qHash(const Repository::Tracking& tracking, size_t seed) {
    return qHashMulti(seed, qHashOptional(tracking.upstream), tracking.ahead, tracking.behind);
}

} // namespace corvask
