#pragma once

namespace corvask {

class CorvaskApp;

namespace SwitcherWiring {

// Makes the switcher what the hot key, `corvask --toggle-switcher` and the desktop action toggle,
// registers the stored hot key when the program launches, and reveals a chosen session through the
// notification router.
void install(CorvaskApp& app);

} // namespace SwitcherWiring
} // namespace corvask
