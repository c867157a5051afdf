#pragma once

#include "app/model/session_access.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

namespace corvask {

class RepositoryModel;

// One model per repository root for the life of the process, shared by every window of that
// repository, the switcher and the notification router. Main thread only.
class RepositoryRegistry {
  public:
    static RepositoryRegistry& shared();

    // The model of the root, made on first ask with the root as given; roots that differ only in
    // form (a trailing slash, "." or ".." parts) share it. The caller starts it.
    RepositoryModel* model(const QString& root);

    // Whether the root has a model yet.
    bool has(const QString& root) const { return m_byKey.contains(key(root)); }

    // Every registered model, in the order they were made.
    QList<RepositoryModel*> models() const { return m_ordered; }

    // The first model whose sessions hold the session; none when no model does.
    RepositoryModel* modelForSession(const QUuid& id) const;

    // How models made from now on get their sessions; the program sets it before the first model.
    void setSessionsFactory(SessionAccessFactory factory) { m_sessionsFactory = std::move(factory); }

    static QString key(const QString& root);

  private:
    QHash<QString, RepositoryModel*> m_byKey;
    QList<RepositoryModel*> m_ordered;
    SessionAccessFactory m_sessionsFactory;
};

} // namespace corvask
