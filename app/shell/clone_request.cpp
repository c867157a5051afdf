/*
 * Keeps one flag for the whole program, signals only real changes to it, and counts any connection
 * to that signal as a sheet.
 */
#include "app/shell/clone_request.h"

#include <QMetaMethod>

namespace corvask {

CloneRequest& CloneRequest::shared() {
    static CloneRequest request;
    return request;
}

void CloneRequest::setIsShown(bool shown) {
    if (m_isShown == shown) return;
    m_isShown = shown;
    Q_EMIT isShownChanged();
}

bool CloneRequest::hasSheet() const {
    return isSignalConnected(QMetaMethod::fromSignal(&CloneRequest::isShownChanged));
}

} // namespace corvask
