#pragma once

#include "kit/git/repository.h"
#include "kit/sessions/session_kind.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace corvask {

class RepositoryState;
struct Worktree;

// Choosing, making and removing a repository's worktrees. RepositoryModel implements it; views reach
// it through WorktreeState::operations() or WorktreeOperations::of(state).
class WorktreeOperations {
  public:
    // The repository's, from the state a view holds.
    static WorktreeOperations& of(RepositoryState& state);
    static const WorktreeOperations& of(const RepositoryState& state);

    virtual ~WorktreeOperations() = default;

    // --- worktree selection ---
    // Shows another worktree: empties what belonged to the last one and saves the choice before
    // anything else can run, then refreshes. The path shown already changes nothing.
    virtual QCoro::Task<> selectWorktree(QString path) = 0;
    // Before the first start has finished, only remembers the path (the last one counts); afterwards
    // selects the worktree, listing the worktrees again once when the path is not among them.
    virtual QCoro::Task<> openWorktree(QString path) = 0;

    // --- worktree operations ---
    // The folder beside the main worktree for a new worktree of the branch.
    static QString worktreeFolder(const QString& rootPath, const QString& branch);
    // Makes the worktree on a new branch, copies the included files into it and shows it.
    virtual QCoro::Task<bool> createWorktree(QString branch, QString path, std::optional<QString> base) = 0;
    virtual QCoro::Task<bool> createWorktreeForBranch(QString branch) = 0;
    // Opens a started session of the kind in the selected worktree, closing review; a task that is not
    // blank is handed to it cleaned, to be typed once the agent takes input.
    virtual void startAgent(SessionKind kind, const QString& task) = 0;
    // Off the main thread; throws the first failure of the listing or the copy.
    static QCoro::Task<> copyWorktreeIncludes(QUrl source, QUrl destination);
    // The worktree's paths with staged, unstaged or untracked changes, untracked ones file by file;
    // empty when git fails.
    virtual QCoro::Task<QStringList> uncommittedPaths(QString worktree) = 0;
    // Of those, the tracked ones: what a rebase's autostash puts aside. Empty when git fails.
    virtual QCoro::Task<QStringList> autostashPaths(QString worktree) = 0;
    // Whether a worktree may go now, whether its branch is in the default base, and how many of its
    // notes are unresolved (they go with it).
    struct RemovalCheck {
        std::optional<QString> blocker;
        bool isMerged = false;
        int unresolvedNotes = 0;
        friend bool operator==(const RemovalCheck&, const RemovalCheck&) = default;
    };
    // Never fails: a failing status counts as clean, a failing ancestry test as not merged.
    virtual QCoro::Task<RemovalCheck> checkRemoval(Worktree worktree) = 0;
    // Checks the blockers again first; a branch git keeps does not stop the removal.
    virtual QCoro::Task<> removeWorktree(Worktree worktree, bool deleteBranch) = 0;
};

} // namespace corvask
