#include "app/model/window_opener.h"

#include <QFileInfo>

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
        if (addToRecents) addToRecents(root);
        capturedOpenWindow(root);
        capturedDismissWindow(QStringLiteral("welcome"));
    } else if (removeFromRecents) {
        removeFromRecents(root);
    }
}

void WindowOpener::captureWindowActions(OpenWindow open, DismissWindow dismiss) {
    capturedOpenWindow = std::move(open);
    capturedDismissWindow = std::move(dismiss);
    const QStringList taken = std::exchange(pending, {});
    for (const QString& root : taken)
        openRepositoryWindow(root);
}

} // namespace corvask
