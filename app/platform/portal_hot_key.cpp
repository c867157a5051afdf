/*
 * Registers one global shortcut through the desktop portal and runs a callback when it is pressed.
 * The work is a chain: bind sends CreateSession, sessionCreated takes the answer and sends
 * BindShortcuts, and shortcutsBound reports the outcome. Each answer is a Response signal on a
 * path worked out beforehand from a token. The session path links the stages: it is stored when
 * the session is made, matched against each press, and used by release to close the session.
 */
#include "app/platform/portal_hot_key.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace corvask {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One entry of BindShortcuts' a(sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// The order written here is the wire format: the id, then the map, inside one structure. The
// reading operator has to keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Registering the type with Qt D-Bus needs both operators, even though shortcuts are only sent
// here.
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The portal names the session as an object path, some versions as a plain string.
QString pathText(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

} // namespace corvask

// The macro specialises a Qt template and has to stand at global scope, so the namespace is closed
// and opened again around it.
Q_DECLARE_METATYPE(corvask::Shortcut)

namespace corvask {

PortalHotKey::PortalHotKey(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {
    // Both the entry and its list must be registered before BindShortcuts can be sent, or Qt
    // cannot marshal the argument.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    // Connected once for the object's whole life. The match names no session, so activated has to
    // sort out which presses belong here.
    m_bus.connect(service, path, interface, QStringLiteral("Activated"), this, SLOT(activated(QDBusMessage)));
}

PortalHotKey::~PortalHotKey() {
    release();
}

// Probes the portal by reading the interface's version; the value is not looked at, only whether
// the call failed. Without a bus the answer comes inside this call, otherwise later from the event
// loop, and not at all if the context is destroyed first.
void PortalHotKey::askAvailable(QDBusConnection bus, QObject* context, std::function<void(bool)> answer) {
    if (!bus.isConnected()) {
        answer(false);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({interface, QStringLiteral("version")});
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         answer(!watcher->isError());
                     });
}

// Control and Alt with the name "space" give "CTRL+ALT+space"; without modifiers the name stands
// alone.
QString PortalHotKey::trigger(Qt::KeyboardModifiers modifiers, const QString& keysymName) {
    QStringList parts;
    if (modifiers & Qt::ControlModifier) parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier) parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier) parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier) parts << QStringLiteral("LOGO");
    parts << keysymName;
    return parts.join(QLatin1Char('+'));
}

// The counter keeps tokens distinct within the process: process 4242 makes corvask4242_1, then
// corvask4242_2. The underscore keeps process 12 with count 3 apart from process 1 with count 23.
QString PortalHotKey::nextToken() {
    return QStringLiteral("corvask%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokens);
}

QString PortalHotKey::requestPath(const QString& token) const {
    // The portal's documented request path: the caller's unique name without ":" and with "_"
    // for ".", then the token.
    QString sender = m_bus.baseService().mid(1);
    // A unique name of ":1.42" has become "1.42" and now turns into "1_42", so the path ends in
    // "/request/1_42/corvask4242_1".
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return path + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void PortalHotKey::bind(const QString& preferredTrigger, std::function<void()> onPress) {
    // Drops the previous callback, listeners and session. As the new request gets a fresh token, a
    // late answer to the old one arrives on a path nobody listens to.
    release();
    m_trigger = preferredTrigger;
    m_onPress = std::move(onPress);
    const QString token = nextToken();
    // Listen before asking, so a quick answer is not missed.
    m_createRequest = requestPath(token);
    m_bus.connect(service, m_createRequest, requestInterface, QStringLiteral("Response"), this,
                  SLOT(sessionCreated(uint, QVariantMap)));
    QDBusMessage create =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CreateSession"));
    // Two tokens are spent: the first names the request and so fixes the Response path, the second
    // names the session.
    create.setArguments({QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("session_handle_token"), nextToken()}}});
    m_bus.asyncCall(create);
}

void PortalHotKey::sessionCreated(uint response, const QVariantMap& results) {
    // A request answers once, so its listener goes with the first Response.
    m_bus.disconnect(service, m_createRequest, requestInterface, QStringLiteral("Response"), this,
                     SLOT(sessionCreated(uint, QVariantMap)));
    m_createRequest.clear();
    if (!m_onPress) return;
    // Response code 0 is success. Another code, or a missing handle, leaves the session empty and
    // counts as a refusal below.
    m_session = response == 0 ? pathText(results.value(QStringLiteral("session_handle"))) : QString();
    if (m_session.isEmpty()) {
        Q_EMIT refused();
        return;
    }

    const QString token = nextToken();
    m_bindRequest = requestPath(token);
    m_bus.connect(service, m_bindRequest, requestInterface, QStringLiteral("Response"), this,
                  SLOT(shortcutsBound(uint, QVariantMap)));
    // The trigger is only a preference and the desktop may settle on another chord, so presses are
    // recognised by the shortcut's id and not by keys.
    const QList<Shortcut> shortcuts = {
        {shortcutId,
         {{QStringLiteral("description"), tr("Show or hide the session switcher")},
          {QStringLiteral("preferred_trigger"), m_trigger}}}};
    QDBusMessage bindCall =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("BindShortcuts"));
    // The session is wrapped as an object path because a plain string would go out with a
    // different D-Bus type.
    bindCall.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
                           QString(), QVariantMap{{QStringLiteral("handle_token"), token}}});
    m_bus.asyncCall(bindCall);
}

void PortalHotKey::shortcutsBound(uint response, const QVariantMap&) {
    m_bus.disconnect(service, m_bindRequest, requestInterface, QStringLiteral("Response"), this,
                     SLOT(shortcutsBound(uint, QVariantMap)));
    m_bindRequest.clear();
    if (response == 0)
        Q_EMIT bound();
    else
        Q_EMIT refused();
}

void PortalHotKey::activated(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    // After release the session is empty, so a press still on its way is dropped here.
    if (arguments.size() < 2 || m_session.isEmpty()) return;
    if (pathText(arguments[0]) != m_session || arguments[1].toString() != shortcutId) return;
    if (auto action = m_onPress) action(); // a copy: the action may bind another chord
}

// Can run at any stage of the chain, and more than once: a request path is set only while its
// Response is awaited, and the session only once it has been made, so each step undoes just what
// exists.
void PortalHotKey::release() {
    m_onPress = nullptr;
    if (!m_createRequest.isEmpty())
        m_bus.disconnect(service, m_createRequest, requestInterface, QStringLiteral("Response"), this,
                         SLOT(sessionCreated(uint, QVariantMap)));
    if (!m_bindRequest.isEmpty())
        m_bus.disconnect(service, m_bindRequest, requestInterface, QStringLiteral("Response"), this,
                         SLOT(shortcutsBound(uint, QVariantMap)));
    m_createRequest.clear();
    m_bindRequest.clear();
    if (m_session.isEmpty()) return;
    // Closing the session drops its shortcuts.
    m_bus.asyncCall(QDBusMessage::createMethodCall(
        service, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    // Cleared after the call is built, since the session's path is the object that Close is sent
    // to.
    m_session.clear();
}

} // namespace corvask
