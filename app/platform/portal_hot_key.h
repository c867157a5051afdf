#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace corvask {

// One global shortcut through the desktop portal's GlobalShortcuts interface, for sessions where
// no program may grab keys itself (Wayland). The portal may ask the user first, so binding goes on
// after bind() returns; a press arrives as the portal's Activated signal.
class PortalHotKey : public QObject {
    Q_OBJECT

  public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    static inline const QString shortcutId = QStringLiteral("toggle-switcher");

    explicit PortalHotKey(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalHotKey() override;

    // Asks, without waiting, whether the bus has a portal that offers global shortcuts; the answer
    // comes to `answer` on the context's thread, unless the context is gone.
    static void askAvailable(QDBusConnection bus, QObject* context, std::function<void(bool)> answer);
    // The chord in the shortcut format portals read, such as "CTRL+ALT+LOGO+a".
    static QString trigger(Qt::KeyboardModifiers modifiers, const QString& keysymName);

    // Opens a portal session and asks it to bind the shortcut with the chord as the preferred
    // trigger; the old session, and with it the old binding, is closed first.
    void bind(const QString& preferredTrigger, std::function<void()> onPress);
    void release();

    // The session the portal gave us; empty before it answered.
    QString session() const { return m_session; }

  Q_SIGNALS:
    void bound();
    // The portal (or the user it asked) did not bind the shortcut.
    void refused();

  private Q_SLOTS:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    // Activated(session, shortcut id, timestamp, options).
    void activated(const QDBusMessage& signal);

  private:
    QString requestPath(const QString& token) const;
    QString nextToken();

    QDBusConnection m_bus;
    QString m_trigger;
    std::function<void()> m_onPress;
    QString m_session;
    QString m_createRequest;
    QString m_bindRequest;
    int m_tokens = 0;
};

} // namespace corvask
