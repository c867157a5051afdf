#pragma once

#include "app/model/preferences.h"
#include "app/sessions/key_combo.h"

#include <functional>
#include <memory>
#include <optional>

namespace corvask {

class PortalHotKey;
class X11HotKey;

// The one system-wide hot key of the process and its stored form under "switcherHotKey".
class GlobalHotKey {
  public:
    enum class Failure { none, taken, unsupported };

    static GlobalHotKey& shared();

    // The stored hot key: the default when none was ever stored or the value is damaged, absent
    // when the user removed it.
    static std::optional<KeyCombo> load(const Preferences& preferences = Preferences::shared());
    static void save(const std::optional<KeyCombo>& combo, Preferences& preferences = Preferences::shared());

    // Releases the current hot key, then makes combo the hot key running action. False when the
    // system refuses it (failure() says why); no combination unregisters and returns true.
    bool registerHotKey(const std::optional<KeyCombo>& combo, std::function<void()> action);
    Failure failure() const { return m_failure; }

    // Shows or hides the switcher; what every registration runs. The switcher sets it.
    void toggleSwitcher();
    void setToggleSwitcher(std::function<void()> toggle) { m_toggleSwitcher = std::move(toggle); }

  private:
    GlobalHotKey();
    ~GlobalHotKey();

    std::unique_ptr<X11HotKey> m_x11;
    std::unique_ptr<PortalHotKey> m_portal;
    std::optional<bool> m_portalAvailable; // asked once per process
    std::function<void()> m_action;
    std::function<void()> m_toggleSwitcher;
    Failure m_failure = Failure::none;
};

} // namespace corvask
