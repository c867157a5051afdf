#include "app/shell/switcher_wiring.h"

#include "app/sessions/global_hot_key.h"
#include "app/shell/corvask_app.h"
#include "app/shell/notification_router.h"
#include "app/switcher/switcher_panel.h"

namespace corvask::SwitcherWiring {

void install(CorvaskApp& app) {
    SwitcherPanel::shared().reveal = &NotificationRouter::reveal;
    GlobalHotKey::shared().setToggleSwitcher([] { SwitcherPanel::shared().toggleSwitcher(); });
    app.toggleSwitcher = [] { GlobalHotKey::shared().toggleSwitcher(); };
    // A chord another program holds leaves the program without a hot key, silently.
    app.registerHotKey = [] {
        GlobalHotKey::shared().registerHotKey(GlobalHotKey::load(),
                                              [] { GlobalHotKey::shared().toggleSwitcher(); });
    };
}

} // namespace corvask::SwitcherWiring
