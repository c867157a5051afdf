/*
 * Decides between dark and light from two inputs, the portal's colour scheme and the lightness of
 * the application palette. Portal replies, portal change signals and palette events each store
 * their value through update(), which compares isDark() before and after and emits changed() on a
 * flip. A portal value of 1 or 2 outranks the palette, which is still tracked meanwhile as the
 * fallback.
 */
#include "app/platform/appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

namespace corvask {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Lightness runs from 0 to 255, so the test splits it in half: #202020 has 32 and is dark, #f0f0f0
// has 240 and is light.
bool windowIsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

// Portals answer Read with the value wrapped in one variant more than the signal carries.
std::optional<uint> schemeOf(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // A value that does not convert to a number gives nullopt rather than 0, so callers keep the
    // scheme they already have.
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

} // namespace

Appearance::Appearance(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    if (qGuiApp) {
        m_paletteIsDark = windowIsDark(QGuiApplication::palette());
        qGuiApp->installEventFilter(this);
    }
    if (!bus.isConnected()) return;
    QDBusConnection connection = bus;
    // Subscribed before the read is sent, so that a change made while the answer is under way is
    // not missed.
    connection.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // Asked without waiting: a portal that is still starting must not hold up the program.
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read), this);
    m_firstRead = watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError()) return;
        // A change signal that came first is newer than this answer.
        if (m_colorScheme) return;
        const std::optional<uint> scheme = schemeOf(reply.value());
        if (scheme) update([&] { m_colorScheme = scheme; });
    });
}

Appearance& Appearance::shared() {
    // The application object must exist by the first call: it becomes the owner, and the
    // constructor takes the palette and installs the event filter through it.
    static Appearance* instance = new Appearance(QDBusConnection::sessionBus(), qApp);
    return *instance;
}

void Appearance::awaitAnswer(std::chrono::milliseconds timeout) {
    // The pointer is null when the bus was not connected, and again once the answered watcher has
    // been deleted.
    if (!m_firstRead || m_firstRead->isFinished()) return;
    QEventLoop loop;
    // The constructor's handler was connected to this signal earlier and so runs first: when an
    // answer ends the loop, m_colorScheme is already set.
    connect(m_firstRead, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// An absent scheme equals neither number, so it falls through to the palette, as does a 0.
bool Appearance::isDark() const {
    if (m_colorScheme == 1u) return true;
    if (m_colorScheme == 2u) return false;
    return m_paletteIsDark;
}

void Appearance::setApplicationPalette(const QPalette& palette) {
    // eventFilter() ignores palette events while this is set, so it has to enclose the
    // setPalette() call.
    m_settingPalette = true;
    QGuiApplication::setPalette(palette);
    m_settingPalette = false;
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange && !m_settingPalette)
        update([&] { m_paletteIsDark = windowIsDark(QGuiApplication::palette()); });
    return QObject::eventFilter(watched, event);
}

void Appearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != appearanceGroup || key != colorSchemeKey) return;
    const std::optional<uint> scheme = schemeOf(value.variant());
    if (scheme) update([&] { m_colorScheme = scheme; });
}

// The change has to happen inside the callback, between the two isDark() calls. With a dark
// palette, a scheme going from 1 to 0 stays dark and emits nothing.
void Appearance::update(const std::function<void()>& change) {
    const bool wasDark = isDark();
    change();
    if (isDark() != wasDark) Q_EMIT changed();
}

} // namespace corvask
