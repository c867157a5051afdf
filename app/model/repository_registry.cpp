#include "app/model/repository_registry.h"

#include "app/model/repository_model.h"
#include "app/platform/file_watcher.h"

#include <QDir>

namespace corvask {

RepositoryRegistry& RepositoryRegistry::shared() {
    // Never destroyed, like the models it holds: its lists stay their owner until the process ends.
    static auto* registry = new RepositoryRegistry;
    return *registry;
}

QString RepositoryRegistry::key(const QString& root) {
    return QDir::cleanPath(QDir(root).absolutePath());
}

RepositoryModel* RepositoryRegistry::model(const QString& root) {
    const QString k = key(root);
    if (RepositoryModel* found = m_byKey.value(k)) return found;
    // Models live until the process ends, as windows and sessions may name them at any time.
    auto* made =
        new RepositoryModel(QUrl::fromLocalFile(root), watcherFactory<FileWatcher>(), m_sessionsFactory);
    m_byKey.insert(k, made);
    m_ordered.append(made);
    return made;
}

RepositoryModel* RepositoryRegistry::modelForSession(const QUuid& id) const {
    for (RepositoryModel* candidate : m_ordered) {
        const SessionAccess* sessions = candidate->sessions();
        if (!sessions) continue;
        const QList<SessionAccess::Session*> all = sessions->sessions();
        if (std::any_of(all.cbegin(), all.cend(),
                        [&](const SessionAccess::Session* session) { return session->id() == id; }))
            return candidate;
    }
    return nullptr;
}

} // namespace corvask
