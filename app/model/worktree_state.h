#pragma once

#include "kit/git/worktree.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace corvask {

class RepositoryState;
class WorktreeOperations;

// What the repository's model says of its worktrees: the worktrees and the one shown (its changes
// are a ChangesState). Only the model writes it. A setter tells observers only when the
// value changes. Main thread only.
class WorktreeState : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static WorktreeState& of(const RepositoryState& state);

    // Choosing, making and removing worktrees, which the model runs.
    WorktreeOperations& operations() const { return m_operations; }

    // The root's path, as the worktree paths are kept.
    const QString& rootPath() const { return m_rootPath; }
    const QList<Worktree>& worktrees() const { return m_worktrees; }
    const QString& selectedPath() const { return m_selectedPath; }
    // A worktree asked for before the first start finished.
    const std::optional<QString>& pendingWorktree() const { return m_pendingWorktree; }

  Q_SIGNALS:
    void worktreesChanged();
    void selectedPathChanged();
    void pendingWorktreeChanged();

  private:
    friend class RepositoryModel;
    // Tests set what a load would read.
    friend struct WorktreeStateWriter;

    WorktreeState(const QString& rootPath, WorktreeOperations& operations, QObject* parent);

    void setWorktrees(const QList<Worktree>& worktrees);
    void setSelectedPath(const QString& path);
    void setPendingWorktree(const std::optional<QString>& path);
    // For a load that tells its observers once all it changed holds: assign without telling, and say
    // whether the value changed.
    bool assignWorktreesQuietly(QList<Worktree> worktrees);

    const QString m_rootPath;
    WorktreeOperations& m_operations;
    QList<Worktree> m_worktrees;
    QString m_selectedPath;
    std::optional<QString> m_pendingWorktree;
};

} // namespace corvask
