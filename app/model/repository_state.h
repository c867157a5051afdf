#pragma once

#include "app/model/session_access.h"
#include "app/model/watcher_factory.h"
#include "kit/git/repository.h"
#include "kit/review/review_note.h"
#include "kit/review/round.h"
#include "kit/syntax/syntax_token.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

namespace corvask {

class BranchOperations;
class FileChanges;
class HistoryModel;
class HistoryOperations;
class OperationStatus;
class PendingOperation;
class ReviewOperations;
class ReviewState;
class ReviewStore;
class RoundView;
class WindowPresentation;
class WorktreeOperations;
struct BisectStatus;
struct CommitSummary;
struct ConflictSides;
struct ConflictText;
struct DiffLine;
struct DiffSection;
struct DiffSyntax;
struct DiscardRecord;
struct DraftNote;
struct FileSyntax;
struct HunkEdit;
struct HunkStop;
struct LineRef;
struct NoteGroups;
struct PartKey;
struct RebaseProgress;
struct ResolvedNotes;
struct ReviewRecord;
struct Worktree;
enum class DiffPart : quint8;
enum class DiffScope;

// What the windows of a repository read of its one model, and the signals they follow: its
// worktrees and the one shown, the snapshot of that worktree, the review record and the review
// surface, the texts of user operations. A setter tells observers (the property's change signal)
// only when the value changes, except where its declaration says so. Main thread only.
//
// Only RepositoryModel is one; the operations it runs are reached through the subject accessors,
// each declared in a header of its own, so a view includes what it uses.
class RepositoryState : public QObject {
    Q_OBJECT

  public:
    using DraftNote = corvask::DraftNote;
    using HunkEdit = corvask::HunkEdit;

    ~RepositoryState() override;

    // The operations the model runs on this state, by subject.
    ReviewOperations& reviewOperations();
    const ReviewOperations& reviewOperations() const;
    BranchOperations& branchOperations();
    const BranchOperations& branchOperations() const;
    WorktreeOperations& worktreeOperations();
    const WorktreeOperations& worktreeOperations() const;
    HistoryOperations& historyOperations();
    const HistoryOperations& historyOperations() const;

    // --- reads of the review, the branches and the worktrees ---
    // Changed files still in conflict, by their conflict record or a conflicted diff.
    qsizetype conflictCount() const;
    bool hasStagedChanges() const;
    // The repository's sessions, made once by the factory the model was given; none without one.
    SessionAccess* sessions() const;
    bool hasDiverged() const;
    QString pullFailureRequest(const QString& message) const;
    // The first worktree that has the branch checked out.
    std::optional<Worktree> worktreeForBranch(const QString& name) const;

    const QUrl& root() const;
    // The root's path, as the worktree paths are kept.
    QString rootPath() const;

    const QList<Worktree>& worktrees() const;
    void setWorktrees(const QList<Worktree>& worktrees);
    const QString& selectedPath() const;
    void setSelectedPath(const QString& path);
    const QList<FileChanges>& changes() const;
    void setChanges(const QList<FileChanges>& changes);
    const QSet<QString>& generatedFiles() const;
    void setGeneratedFiles(const QSet<QString>& paths);
    const QList<CommitSummary>& commits() const;
    void setCommits(const QList<CommitSummary>& commits);
    qint64 stashCount() const;
    void setStashCount(qint64 count);
    const std::optional<PendingOperation>& pendingOperation() const;
    void setPendingOperation(const std::optional<PendingOperation>& operation);
    const ConflictSides& conflictSides() const;
    void setConflictSides(const ConflictSides& sides);
    const QMap<QString, ConflictText>& conflictTexts() const;
    void setConflictTexts(const QMap<QString, ConflictText>& texts);
    bool canUndoLastCommit() const;
    void setCanUndoLastCommit(bool can);
    const std::optional<QString>& branch() const;
    void setBranch(const std::optional<QString>& branch);
    const Repository::Tracking& tracking() const;
    void setTracking(const Repository::Tracking& tracking);
    const QStringList& branches() const;
    void setBranches(const QStringList& names);
    const QStringList& remoteNames() const;
    void setRemoteNames(const QStringList& names);
    const std::optional<BisectStatus>& bisect() const;
    void setBisect(const std::optional<BisectStatus>& status);
    bool usesLFS() const;
    void setUsesLFS(bool uses);
    const std::optional<QString>& defaultBase() const;
    void setDefaultBase(const std::optional<QString>& base);
    bool isLoading() const;
    void setIsLoading(bool loading);
    bool hasLoaded() const;
    void setHasLoaded(bool loaded);
    const std::optional<QString>& pendingWorktree() const;
    void setPendingWorktree(const std::optional<QString>& path);
    bool changesAreCurrent() const;
    void setChangesAreCurrent(bool current);
    // The running operation's label, the last error and the last notice.
    OperationStatus& status() const;
    // The review: its record and round view, selection, commit box, notes being written and focus.
    ReviewState& reviewState() const;
    HistoryModel* history() const;
    // How the model's windows present it.
    WindowPresentation* presentation() const;
    ReviewStore& store() const;
    // The current watcher; none before start. Tells observers on every replacement.
    const void* watcher() const;
    // The running refresh loop, by its number; absent while no load is wanted.
    std::optional<quint64> refreshLoop() const;
    bool refreshRequested() const;
    void setRefreshRequested(bool requested);
    const std::optional<QSet<QString>>& remoteTags() const;
    void setRemoteTags(const std::optional<QSet<QString>>& tags);
    const std::optional<RebaseProgress>& rebaseProgress() const;
    void setRebaseProgress(const std::optional<RebaseProgress>& progress);

  Q_SIGNALS:
    void worktreesChanged();
    void selectedPathChanged();
    void changesChanged();
    void generatedFilesChanged();
    void commitsChanged();
    void stashCountChanged();
    void pendingOperationChanged();
    void conflictSidesChanged();
    void conflictTextsChanged();
    void canUndoLastCommitChanged();
    void branchChanged();
    void trackingChanged();
    void branchesChanged();
    void remoteNamesChanged();
    void bisectChanged();
    void usesLFSChanged();
    void defaultBaseChanged();
    void isLoadingChanged();
    void hasLoadedChanged();
    void pendingWorktreeChanged();
    void changesAreCurrentChanged();
    void watcherChanged();
    void refreshLoopChanged();
    void refreshRequestedChanged();
    void remoteTagsChanged();
    void rebaseProgressChanged();

  protected:
    struct State;
    std::unique_ptr<State> d;

  private:
    friend class RepositoryModel;
    RepositoryState(const QUrl& root, WatcherFactory watcherFactory, QObject* parent);
};

} // namespace corvask
