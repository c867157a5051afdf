/*
 * Builds the path under the user's generic configuration directory, without creating the file or
 * its folder.
 */
#include "app/model/user_defaults.h"

#include <QStandardPaths>

namespace corvask::UserDefaults {

QString fileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/corvask/corvask.conf");
}

} // namespace corvask::UserDefaults
