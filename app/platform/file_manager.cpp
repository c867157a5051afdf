/*
 * Shows a file in the desktop's file manager through an asynchronous D-Bus call and falls back to
 * opening its folder.
 */
#include "app/platform/file_manager.h"

#include "app/platform/workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace corvask::FileManager {

namespace {

std::function<void(const QUrl&)>& revealer() {
    static std::function<void(const QUrl&)> current;
    return current;
}

// For /home/a/b.txt this opens /home/a.
void openFolder(const QUrl& file) {
    Workspace::open(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
}

} // namespace

void showItem(const QUrl& file) {
    // A replacement takes over the whole request, so neither the bus nor the folder fallback is
    // used.
    if (revealer()) {
        revealer()(file);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The interface takes URIs, not paths, so a space in a name goes out as %20.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The reply comes after showItem has returned, so the lambda keeps its own copy of the URL.
    // The watcher has no parent and must delete itself here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [file](QDBusPendingCallWatcher* done) {
        if (done->isError()) openFolder(file);
        done->deleteLater();
    });
}

void useRevealer(std::function<void(const QUrl&)> replacement) {
    revealer() = std::move(replacement);
}

} // namespace corvask::FileManager
