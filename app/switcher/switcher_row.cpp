/*
 * Gives each section its translated title; repositories leave the switch and take the last return,
 * so every path yields a title.
 */
#include "app/switcher/switcher_row.h"

#include <QObject>

namespace corvask {

QString SwitcherRow::groupTitle(Group group) {
    switch (group) {
    case Group::needsYou:
        return QObject::tr("Needs you");
    case Group::working:
        return QObject::tr("Working");
    case Group::other:
        return QObject::tr("Other sessions");
    case Group::repositories:
        break;
    }
    return QObject::tr("Repositories");
}

} // namespace corvask
