#pragma once

#include <functional>

namespace corvask {

// Hands the new-session chord from the switcher's window, which catches it before the search
// field does, to the card shown now.
class SwitcherKeys {
  public:
    std::function<void()> commandReturn;
};

} // namespace corvask
