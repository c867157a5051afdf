#pragma once

#include <QStringList>
#include <functional>

namespace corvask {

// The one road into a repository window. Folders asked for before any window could open one wait
// here, in order, until the welcome or a repository window comes on screen and hands over its
// window actions.
class WindowOpener {
  public:
    using OpenWindow = std::function<void(const QString& root)>;
    using DismissWindow = std::function<void(const QString& identifier)>;

    static WindowOpener& shared();

    // Opens (or brings to the front) the window of a repository root, closing the welcome window,
    // and puts it first in the recents; a folder that is gone leaves the recents instead. Waits in the queue
    // while no window has handed over its actions.
    void openRepositoryWindow(const QString& root);

    // Keeps the actions (replacing earlier ones) and opens every queued root in order.
    void captureWindowActions(OpenWindow open, DismissWindow dismiss);

    QStringList pendingRepositoryURLs() const { return pending; }

  private:
    OpenWindow capturedOpenWindow;
    DismissWindow capturedDismissWindow;
    QStringList pending;
};

} // namespace corvask
