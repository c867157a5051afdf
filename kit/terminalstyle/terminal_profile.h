#pragma once

#include <QHashFunctions>
#include <QString>

namespace corvask {

// One profile of a terminal application that keeps several, as listed for the user.
struct TerminalProfile {
    QString id; // what the profile's reader and a stored style source know it by
    QString name;
    bool isDefault = false;

    friend bool operator==(const TerminalProfile&, const TerminalProfile&) = default;
};

inline size_t qHash(const TerminalProfile& profile, size_t seed = 0) {
    return qHashMulti(seed, profile.id, profile.name, profile.isDefault);
}

} // namespace corvask
