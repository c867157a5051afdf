/*
 * Hashes a preview over the same fields that its equality compares, conflicts through the helper
 * for optionals.
 */
#include "kit/history/merge_preview.h"

#include "kit/optional_hash.h"

namespace corvask {

size_t qHash(const MergePreview& preview, size_t seed) {
    return qHashMulti(seed, preview.incoming, preview.incomingCount, preview.files, preview.fastForward,
                      qHashOptional(preview.conflicts));
}

} // namespace corvask
