#include "kit/temporary_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvask {

void removeTemporaryItem(const QString& path) noexcept {
    try {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    } catch (...) {
        // Leaving a temporary item behind is no reason to fail.
    }
}

} // namespace corvask
