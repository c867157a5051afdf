#pragma once

#include <QFile>
#include <QString>
#include <unistd.h>

namespace corvask::testing {

// Hands the folder to the user nobody, so that git refuses the repository in it as one another user
// owns ("detected dubious ownership"). False where this process may not: it is not root.
inline bool giveToAnotherUser(const QString& folder) {
    const uid_t nobody = 65534;
    return ::geteuid() == 0 && ::chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0;
}

} // namespace corvask::testing
