/*
 * Hashes a view by which alternative it holds together with that alternative's value, so equal
 * views hash alike.
 */
#include "app/model/round_view.h"

namespace corvask {

size_t qHash(const RoundView& view, size_t seed) {
    if (const Round* round = view.round()) return qHashMulti(seed, 1, *round);
    if (const CommitSummary* commit = view.commit()) return qHashMulti(seed, 2, *commit);
    return qHashMulti(seed, 0);
}

} // namespace corvask
