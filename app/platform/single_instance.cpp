/*
 * Lets one process answer for the application on the session bus and lets others pass their
 * requests to it. In the first, becomePrimary() exports the object and claims the name, and the
 * adaptor turns incoming calls into the owner's signals. In a later one, the static forward
 * functions send the same calls and wait for the reply. Folders travel as file URIs, made in
 * forwardOpen() and turned back by localFolders().
 */
#include "app/platform/single_instance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QUrl>

namespace corvask {

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

// The org.freedesktop.Application interface that launchers and file managers call.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    explicit ApplicationAdaptor(SingleInstance* owner) : QDBusAbstractAdaptor(owner), owner(owner) {}

  public Q_SLOTS:
    void Activate(const QVariantMap& platformData) { Q_EMIT owner->activateRequested(); }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        const QStringList folders = SingleInstance::localFolders(uris);
        if (folders.isEmpty())
            Q_EMIT owner->activateRequested();
        else
            Q_EMIT owner->openRequested(folders);
    }
    // The slot's name and argument types form the D-Bus signature, so the unused arguments have to
    // stay.
    void ActivateAction(const QString& action, const QVariantList& parameter,
                        const QVariantMap& platformData) {
        Q_EMIT owner->actionRequested(action);
    }

  private:
    SingleInstance* owner;
};

constexpr int callTimeoutMs = 10000;

// Blocks the calling thread for up to ten seconds. An error reply or a timeout gives false, just
// as a missing connection does.
bool call(QDBusConnection bus, const QString& method, const QVariantList& arguments) {
    if (!bus.isConnected()) return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        SingleInstance::serviceName, SingleInstance::objectPath, applicationInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent) : QObject(parent), bus(std::move(bus)) {
    // Owned by this object as its child, which is also how registerObject() finds the adaptor to
    // export.
    new ApplicationAdaptor(this);
}

bool SingleInstance::becomePrimary() {
    if (!bus.isConnected()) return false;
    // The object is there before the name, so a call that follows the name finds it.
    if (!bus.registerObject(objectPath, this)) return false;
    // Without queueing, a name already owned is refused at once, rather than passing to this
    // process later when the owner quits.
    const auto reply =
        bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) return true;
    bus.unregisterObject(objectPath);
    return false;
}

bool SingleInstance::forwardOpen(QDBusConnection bus, const QStringList& folders) {
    if (folders.isEmpty()) return call(bus, QStringLiteral("Activate"), {QVariantMap()});
    QStringList uris;
    for (const QString& folder : folders)
        uris.append(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded));
    return call(bus, QStringLiteral("Open"), {uris, QVariantMap()});
}

bool SingleInstance::forwardAction(QDBusConnection bus, const QString& action) {
    return call(bus, QStringLiteral("ActivateAction"),
                {action, QVariant::fromValue(QVariantList()), QVariantMap()});
}

QStringList SingleInstance::localFolders(const QStringList& uris) {
    QStringList folders;
    for (const QString& uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && url.host().isEmpty()) folders.append(url.toLocalFile());
    }
    return folders;
}

} // namespace corvask

#include "single_instance.moc"
