/*
 * Opens URLs through one replaceable function shared by the whole process; while it is empty, as
 * at the start, QDesktopServices does the work.
 */
#include "app/platform/workspace.h"

#include <QDesktopServices>

namespace corvask::Workspace {

namespace {

std::function<void(const QUrl&)>& opener() {
    static std::function<void(const QUrl&)> current;
    return current;
}

} // namespace

void open(const QUrl& url) {
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void useOpener(std::function<void(const QUrl&)> replacement) {
    opener() = std::move(replacement);
}

} // namespace corvask::Workspace
