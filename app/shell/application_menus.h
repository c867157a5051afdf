#pragma once

#include "app/shell/command.h"

#include <QList>
#include <QString>

class QMenuBar;
class QWidget;

namespace corvask {

// The menu bar of every repository window, built from the command registry: each menu holds its
// commands in order, a separator between groups. Every item acts on the front repository, and its
// enabled state, title and check follow the registry's rules as their inputs change.
namespace ApplicationMenus {

// The menus in the bar's order.
const QList<MenuId>& menus();
QString title(MenuId menu);
// `window` is the one Close Window closes.
void build(QMenuBar* bar, QWidget* window);

} // namespace ApplicationMenus

} // namespace corvask
