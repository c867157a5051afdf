#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace corvask {

// One corvask per desktop session: the first process owns the application's name on the session
// bus and answers org.freedesktop.Application; a later one hands its folders over and exits.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    static inline const QString serviceName = QStringLiteral("org.corvask.Corvask");
    static inline const QString objectPath = QStringLiteral("/org/corvask/Corvask");

    explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);

    // Exports the interface and asks for the name. False when another process owns it (or no bus
    // answers); this process then either forwards or runs alone.
    bool becomePrimary();

    // Asks the running instance to open the folders (Activate when there are none), or to run an
    // action. True when it answered.
    static bool forwardOpen(QDBusConnection bus, const QStringList& folders);
    static bool forwardAction(QDBusConnection bus, const QString& action);

    // The local folders among the URIs of an Open call: other schemes are dropped.
    static QStringList localFolders(const QStringList& uris);

  Q_SIGNALS:
    void openRequested(const QStringList& folders);
    void activateRequested();
    void actionRequested(const QString& action);

  private:
    QDBusConnection bus;
};

} // namespace corvask
