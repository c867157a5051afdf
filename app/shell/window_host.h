#pragma once

#include <QObject>

namespace corvask {

class Alerts;
class FolderChooser;

// What a window asks of the program that keeps it: the dialogs to speak through, the hand-over of
// the window actions, and whether the welcome window may go.
class WindowHost : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    virtual Alerts* alerts() const = 0;
    virtual FolderChooser* folderChooser() const = 0;
    // The window actions every window hands to the opener when it comes on screen.
    virtual void captureWindowActions() = 0;
    // The welcome window is closing: with a repository window open it only goes; as the last
    // window it quits, asking first while sessions run. False when the user kept it.
    virtual bool welcomeClosing() = 0;
};

} // namespace corvask
