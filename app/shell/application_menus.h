#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QMenu;
class QMenuBar;

namespace corvask {

class CorvaskApp;
class RepositoryWindow;

// The menu bar of every repository window, built from the program's command sets in order: the
// application's own first, then the session, terminal and review sets as they are plugged in.
namespace ApplicationMenus {

using CommandSet = std::function<void(QMenuBar* bar, RepositoryWindow* window)>;

// The sets after the application's own, in the order they attach.
QList<CommandSet>& commandSets();
void build(QMenuBar* bar, RepositoryWindow* window, CorvaskApp* app);
// The bar's menu with this title; a missing one is added before Help.
QMenu* menu(QMenuBar* bar, const QString& title);

} // namespace ApplicationMenus

// The application's own commands: the repository items and the program's own in File, and the
// keyboard shortcuts and the update check in Help.
namespace AppCommands {

void attach(QMenuBar* bar, RepositoryWindow* window, CorvaskApp* app);

QCoro::Task<> newRepository(CorvaskApp* app);
QCoro::Task<> openRepository(CorvaskApp* app);
void cloneRepository(CorvaskApp* app);
// Applies a patch to the front repository, read again when the item is chosen.
QCoro::Task<> applyPatch();
bool canApplyPatch();

} // namespace AppCommands

} // namespace corvask
