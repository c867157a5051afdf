#pragma once

#include "kit/review/round.h"

#include <optional>

namespace corvask {

// The unread round of a worktree.
struct RoundArrival {
    Round round;                   // the newest round of the worktree
    std::optional<Round> previous; // the newest round the user had already read

    friend bool operator==(const RoundArrival&, const RoundArrival&) = default;
};

} // namespace corvask
