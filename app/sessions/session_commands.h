#pragma once

#include "app/ui/key_chords.h"
#include "kit/sessions/pane_direction.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

namespace corvask {

class RepositoryModel;
class RepositoryWindow;

// One item of the Select Pane submenu.
struct PaneShortcut {
    QString title;
    ChordId key;
    PaneDirection direction;

    static const QList<PaneShortcut>& all();
};

// The File menu's Close Session and the Session menu of a repository window. Every item acts on the
// front repository and the worktree it shows, and its enabled state and title follow them as they
// change, so a disabled item's chord does nothing.
class SessionCommands : public QObject {
    Q_OBJECT

  public:
    // The command set the application menus attach to every repository window.
    static void attach(QMenuBar* bar, RepositoryWindow* window);

    // Closes the front worktree's active session, asking first while it runs. True whenever there
    // was an active session, closed or not.
    static bool closeSession();

  private:
    SessionCommands(QMenuBar* bar, RepositoryWindow* window);
    void follow(RepositoryModel* model);
    void update();

    QPointer<RepositoryModel> model;
    QList<QMetaObject::Connection> followed;

    QAction* close = nullptr;
    QAction* newSession = nullptr;
    QAction* reopen = nullptr;
    QAction* splitRight = nullptr;
    QAction* splitDown = nullptr;
    QAction* previousSession = nullptr;
    QAction* nextSession = nullptr;
    QAction* previousPane = nullptr;
    QAction* nextPane = nullptr;
    QMenu* selectPane = nullptr;
    QAction* zoom = nullptr;
    QMenu* selectSession = nullptr;
};

} // namespace corvask
