/*
 * Names the program's data folder and creates folders together with their missing parents.
 */
#include "kit/app_support.h"

#include "kit/error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace corvask {

QString AppSupport::directory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/corvask");
}

void AppSupport::createFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir()) return;
    const QString parent = QFileInfo(clean).path();
    // The parent of the root is the root itself, which ends the recursion.
    if (parent != clean) createFolder(parent);
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        // Another process may have made the folder since the check above. EEXIST is therefore let
        // through, and the last check decides whether a folder or a file is there.
        if (error != EEXIST)
            throw PlainError(QStringLiteral("could not create the folder %1: %2")
                                 .arg(clean, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (!QFileInfo(clean).isDir())
        throw PlainError(QStringLiteral("could not create the folder %1: a file is in the way").arg(clean));
}

} // namespace corvask
