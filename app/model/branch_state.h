#pragma once

#include "kit/git/repository.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

class RepositoryState;
class BranchOperations;
class WorktreeState;
struct Worktree;

// What the repository's model knows of the shown worktree's branch and its upstream, of the
// repository's branches, remotes and tags, and of its stash. Only the model writes it. A setter tells
// observers only when the value changes. Main thread only.
class BranchState : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static BranchState& of(const RepositoryState& state);

    // What the branches, tags, remotes and stash can be asked to do, and syncing.
    BranchOperations& operations() const { return *m_operations; }

    // None for a detached HEAD.
    const std::optional<QString>& branch() const { return m_branch; }
    const Repository::Tracking& tracking() const { return m_tracking; }
    // Whether the shown worktree's branch and its upstream are read yet: the first list of a large
    // worktree shows before them, and an unread branch is neither detached nor unpushed.
    bool branchRead() const { return m_branchRead; }
    bool trackingRead() const { return m_trackingRead; }
    // The shown worktree's branch names.
    const QStringList& branches() const { return m_branches; }
    const QStringList& remoteNames() const { return m_remoteNames; }
    // The tags on origin; unknown until a fetch lists them.
    const std::optional<QSet<QString>>& remoteTags() const { return m_remoteTags; }
    const std::optional<QString>& defaultBase() const { return m_defaultBase; }
    qint64 stashCount() const { return m_stashCount; }
    bool usesLFS() const { return m_usesLFS; }

    // The upstream tip that the incoming commits last read, which a force push leases. Not observed.
    struct SeenUpstream {
        QString worktree;
        QString upstream;
        QString tip;
    };
    const std::optional<SeenUpstream>& seenUpstream() const { return m_seenUpstream; }

    bool hasDiverged() const;
    // What an agent is asked after the pull failed with git's message.
    QString pullFailureRequest(const QString& message) const;
    // The first worktree that has the branch checked out.
    std::optional<Worktree> worktreeForBranch(const QString& name) const;

  Q_SIGNALS:
    void branchChanged();
    void trackingChanged();
    void branchesChanged();
    void remoteNamesChanged();
    void remoteTagsChanged();
    void defaultBaseChanged();
    void stashCountChanged();
    void usesLFSChanged();

  private:
    friend class RepositoryModel;
    // Tests set fields the model would load.
    friend struct BranchStateWriter;

    // The worktrees and the shown one are read from the worktrees' state.
    BranchState(BranchOperations& operations, const WorktreeState& worktrees, QObject* parent);

    void setBranch(const std::optional<QString>& branch);
    void setTracking(const Repository::Tracking& tracking);
    void setBranches(const QStringList& names);
    void setRemoteNames(const QStringList& names);
    void setRemoteTags(const std::optional<QSet<QString>>& tags);
    void setDefaultBase(const std::optional<QString>& base);
    void setStashCount(qint64 count);
    void setUsesLFS(bool uses);
    void setSeenUpstream(const std::optional<SeenUpstream>& seen) { m_seenUpstream = seen; }

    BranchOperations* m_operations;
    const WorktreeState* m_worktrees;
    std::optional<QString> m_branch;
    Repository::Tracking m_tracking;
    bool m_branchRead = false;
    bool m_trackingRead = false;
    QStringList m_branches;
    QStringList m_remoteNames;
    std::optional<QSet<QString>> m_remoteTags;
    std::optional<QString> m_defaultBase;
    qint64 m_stashCount = 0;
    bool m_usesLFS = false;
    std::optional<SeenUpstream> m_seenUpstream;
};

} // namespace corvask
