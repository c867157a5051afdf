/*
 * Routes each requested root either to the captured window actions or to the pending list.
 * Capturing the actions replays that list through the same method, so queued roots get the same
 * existence check and recents update as direct ones.
 */
#include "app/model/window_opener.h"

#include "app/model/recent_repositories.h"

#include <QFileInfo>
#include <QUrl>

namespace corvask {

WindowOpener& WindowOpener::shared() {
    static WindowOpener opener;
    return opener;
}

void WindowOpener::openRepositoryWindow(const QString& root) {
    if (!capturedOpenWindow || !capturedDismissWindow) {
        pending.append(root);
        return;
    }
    if (QFileInfo::exists(root)) {
        RecentRepositories::shared().add(QUrl::fromLocalFile(root));
        capturedOpenWindow(root);
        capturedDismissWindow(QStringLiteral("welcome"));
    } else {
        RecentRepositories::shared().remove(QUrl::fromLocalFile(root));
    }
}

void WindowOpener::captureWindowActions(OpenWindow open, DismissWindow dismiss) {
    capturedOpenWindow = std::move(open);
    capturedDismissWindow = std::move(dismiss);
    // The list is emptied before the replay, so a root queued again during the loop lands in a
    // fresh list, not the one being iterated.
    const QStringList taken = std::exchange(pending, {});
    for (const QString& root : taken)
        openRepositoryWindow(root);
}

} // namespace corvask
