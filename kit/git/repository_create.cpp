/*
 * Creates a folder with any missing parents, then an empty git repository in it, and throws if
 * either step fails.
 */
#include "kit/git/repository.h"

#include <QDir>

#include <cerrno>

namespace corvask {

Repository Repository::create(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw PlainError(QString::fromUtf8("Could not create the folder %1.").arg(folder));
    Repository repository(folder);
    repository.git.run({QStringLiteral("init"), QStringLiteral("--quiet")});
    return repository;
}

} // namespace corvask
