#pragma once

#include "app/model/preferences.h"
#include "app/sessions/key_combo.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace corvask {

class PortalHotKey;
class X11HotKey;

// The one system-wide hot key of the process and its stored form under "switcherHotKey".
class GlobalHotKey : public QObject {
    Q_OBJECT

  public:
    // `refused`: the desktop portal (or the user it asked) did not bind it.
    enum class Failure { none, taken, unsupported, refused };

    static GlobalHotKey& shared();

    // The stored hot key: the default when none was ever stored or the value is damaged, absent
    // when the user removed it.
    static std::optional<KeyCombo> load(const Preferences& preferences = Preferences::shared());
    static void save(const std::optional<KeyCombo>& combo, Preferences& preferences = Preferences::shared());

    // Releases the current hot key, then makes combo the hot key running action. False when the
    // system refuses it (failure() says why); no combination unregisters and returns true. Through
    // the desktop portal the answer comes later: true means asked, and a refusal then changes
    // failure().
    bool registerHotKey(const std::optional<KeyCombo>& combo, std::function<void()> action);
    Failure failure() const { return m_failure; }

    // Shows or hides the switcher; what every registration runs. The switcher sets it.
    void toggleSwitcher();
    void setToggleSwitcher(std::function<void()> toggle) { m_toggleSwitcher = std::move(toggle); }

  Q_SIGNALS:
    // A registration failed after registerHotKey returned.
    void failureChanged();

  private:
    GlobalHotKey();
    ~GlobalHotKey() override;

    void bindThroughPortal(const KeyCombo& combo);
    void setFailure(Failure failure);

    std::unique_ptr<X11HotKey> m_x11;
    std::unique_ptr<PortalHotKey> m_portal;
    std::optional<bool> m_portalAvailable; // asked once per process
    std::function<void()> m_action;
    std::function<void()> m_toggleSwitcher;
    Failure m_failure = Failure::none;
    quint64 m_registration = 0; // a portal's late answer counts only for the registration it was for
};

} // namespace corvask
