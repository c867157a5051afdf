#include "app/model/repository_registry.h"

#include <QDir>

namespace corvask {

RepositoryRegistry& RepositoryRegistry::shared() {
    static RepositoryRegistry registry;
    return registry;
}

QString RepositoryRegistry::key(const QString& root) {
    return QDir::cleanPath(QDir(root).absolutePath());
}

RepositoryModel* RepositoryRegistry::model(const QString& root) {
    const QString k = key(root);
    if (RepositoryModel* found = byKey.value(k)) return found;
    // Models live until the process ends, as windows and sessions may name them at any time.
    if (!make) return nullptr;
    RepositoryModel* made = make(root);
    byKey.insert(k, made);
    ordered.append(made);
    return made;
}

} // namespace corvask
