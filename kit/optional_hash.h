#pragma once

#include <QHashFunctions>
#include <optional>

namespace corvask {

// Qt has no qHash for std::optional: an absent value and a present one hash apart.
template <typename T> size_t qHashOptional(const std::optional<T>& value, size_t seed = 0) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace corvask
