#pragma once

namespace corvask::SwitcherWiring {

// Makes the switcher what the hot key, `corvask --toggle-switcher` and the desktop action toggle,
// and reveals a chosen session through the notification router.
void install();

} // namespace corvask::SwitcherWiring
