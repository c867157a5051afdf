#pragma once

#include <QString>

namespace corvask {

// A local branch as the user was shown it: a deletion acts on it only while it still points at
// `tip` (empty: at whatever tip it has when the deletion runs).
struct PinnedBranch {
    QString name;
    QString tip;

    friend bool operator==(const PinnedBranch&, const PinnedBranch&) = default;
};

} // namespace corvask
