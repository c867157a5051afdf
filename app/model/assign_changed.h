#pragma once

#include <QObject>
#include <utility>

namespace corvask {

// Stores the value and tells observers, only when it differs from the stored one.
template <typename Owner, typename T, typename U>
bool assignChanged(Owner* owner, T& field, U&& value, void (Owner::*changed)()) {
    if (field == value) return false;
    field = std::forward<U>(value);
    Q_EMIT(owner->*changed)();
    return true;
}

} // namespace corvask
