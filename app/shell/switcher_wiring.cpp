/*
 * Gives the shared switcher panel its way to reveal a session and points the shared hot key's
 * toggle at that panel.
 */
#include "app/shell/switcher_wiring.h"

#include "app/sessions/global_hot_key.h"
#include "app/shell/notification_router.h"
#include "app/switcher/switcher_panel.h"

namespace corvask::SwitcherWiring {

void install() {
    SwitcherPanel::shared().reveal = &NotificationRouter::reveal;
    GlobalHotKey::shared().setToggleSwitcher([] { SwitcherPanel::shared().toggleSwitcher(); });
}

} // namespace corvask::SwitcherWiring
