#pragma once

#include <QObject>
#include <type_traits>
#include <utility>

namespace corvask {

// Stores the value and tells observers, only when it differs from the stored one. The signal may be
// the owner's or a base class's.
template <typename Owner, typename T, typename U>
bool assignChanged(Owner* owner, T& field, U&& value, void (std::type_identity_t<Owner>::*changed)()) {
    if (field == value) return false;
    field = std::forward<U>(value);
    Q_EMIT(owner->*changed)();
    return true;
}

// Stores the value when it differs from the stored one, telling no one, and says whether it did.
template <typename T> bool assignQuietly(T& field, T&& value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

} // namespace corvask
