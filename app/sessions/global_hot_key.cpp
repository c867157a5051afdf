/*
 * Registers one system-wide hot key, through an X11 key grab where that is available and through
 * the desktop portal otherwise. Each registration first releases what either route held, then
 * stores the new action and tries a route. X11 answers within the call, while the portal's
 * availability and its decision arrive later, so a late failure is reported through
 * failureChanged. The stored action and a registration number are the state that connects those
 * late callbacks to the current request.
 */
#include "app/sessions/global_hot_key.h"

#include "app/model/preferences.h"
#include "app/platform/portal_hot_key.h"
#include "app/platform/x11_hot_key.h"

#include <QDBusConnection>

namespace corvask {

GlobalHotKey::GlobalHotKey() = default;
GlobalHotKey::~GlobalHotKey() = default;

GlobalHotKey& GlobalHotKey::shared() {
    // Never destroyed: the process ends holding its hot key.
    static GlobalHotKey* instance = new GlobalHotKey;
    return *instance;
}

std::optional<KeyCombo> GlobalHotKey::load(const Preferences& preferences) {
    const std::optional<QByteArray> data = preferences.switcherHotKey();
    if (!data) return KeyCombo::defaultCombo();
    if (data->isEmpty()) return std::nullopt;
    // Data that does not parse, or that lacks Ctrl, Alt and Super, gives the default and not "no
    // hot key".
    return KeyCombo::fromJson(*data).value_or(KeyCombo::defaultCombo());
}

void GlobalHotKey::save(const std::optional<KeyCombo>& combo, Preferences& preferences) {
    preferences.setSwitcherHotKey(combo ? combo->toJson() : QByteArray(""));
}

bool GlobalHotKey::registerHotKey(const std::optional<KeyCombo>& combo, std::function<void()> action) {
    if (m_x11) m_x11->release();
    if (m_portal) m_portal->release();
    m_action = std::move(action);
    m_failure = Failure::none;
    // Counted up even when combo is absent, so an availability answer still on its way for an
    // earlier combination finds another number and binds nothing.
    ++m_registration;
    if (!combo) return true;

    const QKeyCombination chord = combo->qtCombination();
    if (chord.key() == Qt::Key_unknown) {
        m_failure = Failure::unsupported;
        return false;
    }
    if (!X11HotKey::available()) {
        if (m_portalAvailable && !*m_portalAvailable) {
            m_failure = Failure::unsupported;
            return false;
        }
        if (m_portalAvailable) {
            bindThroughPortal(*combo);
            return true;
        }
        // Asked once, without holding up the launch; a missing portal then reads as unsupported.
        PortalHotKey::askAvailable(QDBusConnection::sessionBus(), this,
                                   [this, registration = m_registration, chosen = *combo](bool available) {
                                       // Kept before the staleness check: the answer holds for the
                                       // whole process, even if this registration has been
                                       // replaced.
                                       m_portalAvailable = available;
                                       if (registration != m_registration) return;
                                       if (available)
                                           bindThroughPortal(chosen);
                                       else
                                           setFailure(Failure::unsupported);
                                   });
        return true;
    }
    if (!m_x11) m_x11 = std::make_unique<X11HotKey>();
    const auto result = m_x11->grab(combo->keysym(), chord.keyboardModifiers(), [this] {
        // Runs a copy, since the action may itself register a hot key and so replace m_action
        // during the call.
        if (auto action = m_action) action();
    });
    if (result == X11HotKey::Result::grabbed) return true;
    m_failure = result == X11HotKey::Result::taken ? Failure::taken : Failure::unsupported;
    return false;
}

void GlobalHotKey::bindThroughPortal(const KeyCombo& combo) {
    if (!m_portal) {
        m_portal = std::make_unique<PortalHotKey>(QDBusConnection::sessionBus());
        // Connected once, on creation, because the same portal object serves later bindings.
        connect(m_portal.get(), &PortalHotKey::refused, this, [this] { setFailure(Failure::refused); });
    }
    // The portal may ask the user before it binds; what it decides arrives later.
    const QKeyCombination chord = combo.qtCombination();
    m_portal->bind(PortalHotKey::trigger(chord.keyboardModifiers(), combo.keysymName()), [this] {
        if (auto action = m_action) action();
    });
}

void GlobalHotKey::setFailure(Failure failure) {
    if (m_failure == failure) return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

void GlobalHotKey::toggleSwitcher() {
    if (m_toggleSwitcher) m_toggleSwitcher();
}

} // namespace corvask
