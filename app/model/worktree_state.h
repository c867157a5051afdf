#pragma once

#include "app/model/file_fingerprints.h"
#include "kit/git/file_changes.h"
#include "kit/git/worktree.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace corvask {

class WorktreeOperations;

// What the repository's model says of its worktrees: the worktrees, the one shown, and the snapshot of
// its changes the last load read. Only the model writes it. A setter tells observers only when the
// value changes. Main thread only.
class WorktreeState : public QObject {
    Q_OBJECT

  public:
    // Choosing, making and removing worktrees, which the model runs.
    WorktreeOperations& operations() const { return m_operations; }

    // The root's path, as the worktree paths are kept.
    const QString& rootPath() const { return m_rootPath; }
    const QList<Worktree>& worktrees() const { return m_worktrees; }
    const QString& selectedPath() const { return m_selectedPath; }
    // A worktree asked for before the first start finished.
    const std::optional<QString>& pendingWorktree() const { return m_pendingWorktree; }
    const QList<FileChanges>& changes() const { return m_changes; }
    const QSet<QString>& generatedFiles() const { return m_generatedFiles; }
    // The fingerprints of the changes, worked out beside their read. Not observed.
    const FileFingerprints& fingerprints() const { return m_fingerprints; }
    // Whether the changes were read for the worktree, scope and round view shown now.
    bool changesAreCurrent() const { return m_changesAreCurrent; }
    bool isLoading() const { return m_isLoading; }
    bool hasLoaded() const { return m_hasLoaded; }

    // Changed files still in conflict, by their conflict record or a conflicted diff.
    qsizetype conflictCount() const;
    bool hasStagedChanges() const;

  Q_SIGNALS:
    void worktreesChanged();
    void selectedPathChanged();
    void pendingWorktreeChanged();
    void changesChanged();
    void generatedFilesChanged();
    void changesAreCurrentChanged();
    void isLoadingChanged();
    void hasLoadedChanged();

  private:
    friend class RepositoryModel;
    // Tests set what a load would read.
    friend struct WorktreeStateWriter;

    WorktreeState(const QString& rootPath, WorktreeOperations& operations, QObject* parent);

    void setWorktrees(const QList<Worktree>& worktrees);
    void setSelectedPath(const QString& path);
    void setPendingWorktree(const std::optional<QString>& path);
    void setChanges(const QList<FileChanges>& changes);
    void setGeneratedFiles(const QSet<QString>& paths);
    void setFingerprints(FileFingerprints fingerprints) { m_fingerprints = std::move(fingerprints); }
    void setChangesAreCurrent(bool current);
    void setIsLoading(bool loading);
    void setHasLoaded(bool loaded);
    // For a load that tells its observers once all it changed holds: assign without telling, and say
    // whether the value changed.
    bool assignWorktreesQuietly(QList<Worktree> worktrees);
    bool assignChangesQuietly(QList<FileChanges> changes);
    bool assignGeneratedFilesQuietly(QSet<QString> paths);
    bool assignChangesAreCurrentQuietly(bool current);

    const QString m_rootPath;
    WorktreeOperations& m_operations;
    QList<Worktree> m_worktrees;
    QString m_selectedPath;
    std::optional<QString> m_pendingWorktree;
    QList<FileChanges> m_changes;
    QSet<QString> m_generatedFiles;
    FileFingerprints m_fingerprints;
    bool m_changesAreCurrent = false;
    bool m_isLoading = false;
    bool m_hasLoaded = false;
};

} // namespace corvask
