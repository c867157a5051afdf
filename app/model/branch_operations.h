#pragma once

#include "kit/git/repository.h"
#include "kit/history/pinned_branch.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

class RepositoryState;
class FileChanges;
struct BranchRef;
struct MergePreview;
struct RebasePreview;
enum class MergeStyle;

// What a repository's branches, tags, remotes and stash can be asked to do, and syncing with the
// upstream. RepositoryModel implements it; views reach it through BranchState::operations().
class BranchOperations {
  public:
    // The repository's, from the state a view holds.
    static BranchOperations& of(RepositoryState& state);
    static const BranchOperations& of(const RepositoryState& state);

    virtual ~BranchOperations() = default;

    // --- stash ---
    // Pops the newest entry; a collision shows the conflicts instead of git's text.
    virtual QCoro::Task<> popStash() = 0;
    // After a failed apply or pop: the uncommitted changes, and the conflicts when there are any.
    virtual QCoro::Task<> showStashCollision() = 0;

    // --- branches and tags ---
    // Where a new branch, or one taken from a remote, goes: a new worktree, the shown worktree, or
    // nowhere (only created).
    enum class NewBranchPlace : quint8 { worktree, here, nowhere };
    // The user default "newBranchPlace" holds the raw value; none stored means a new worktree.
    static QString rawValue(NewBranchPlace place);
    static std::optional<NewBranchPlace> newBranchPlace(const QString& raw);
    // Sets `branches` to the shown worktree's branch names.
    virtual QCoro::Task<> reloadBranches() = 0;
    // Sets the upstream when the history's refs list none for the branch.
    virtual QCoro::Task<> pushBranch(QString branch, QString remote) = 0;
    virtual QCoro::Task<> openPullRequestPage() = 0;
    virtual void copyBranchName(const QString& name) = 0;
    virtual QCoro::Task<> pushTag(QString tag) = 0;
    virtual QCoro::Task<> switchBranch(QString name, bool stash) = 0;
    // True when the branch was made; branches are reloaded even after a failure.
    virtual QCoro::Task<bool> createBranch(QString name, QString start, NewBranchPlace place) = 0;
    virtual QCoro::Task<bool> checkOutBranch(BranchRef ref, NewBranchPlace place) = 0;
    virtual QCoro::Task<bool> renameBranch(QString oldName, QString newName) = 0;
    // Each branch only while it points at the tip it was shown at; in the given order.
    virtual QCoro::Task<bool> deleteBranches(QList<PinnedBranch> branches, bool force) = 0;
    // Absent when git fails.
    virtual QCoro::Task<std::optional<MergePreview>> branchCommits(QString branch) = 0;
    // A stop at conflicts opens the review with its notice instead of git's text.
    virtual QCoro::Task<> merge(QString branch, MergeStyle style) = 0;
    virtual void askAgentToMerge(const QString& branch, const std::optional<QStringList>& conflicts) = 0;
    virtual QCoro::Task<> deleteRemoteBranch(BranchRef ref) = 0;
    // True when the tag was made, whatever the push that may follow does.
    virtual QCoro::Task<bool> createTag(QString name, QString target, QString message, bool push) = 0;
    // Given the commit the tag was shown naming, only while it still names it.
    virtual QCoro::Task<> deleteTag(QString name, bool alsoOnOrigin, QString shownCommit) = 0;

    // --- sync ---
    virtual QCoro::Task<> fetch() = 0;
    // Git's own text after a failure, for the window to show; sets no error and no notice.
    virtual QCoro::Task<std::optional<QString>> pull() = 0;
    virtual QCoro::Task<> push() = 0;
    virtual QCoro::Task<> rebase(QString base) = 0;
    virtual QCoro::Task<std::optional<RebasePreview>> rebasePreview(QString base) = 0;
    virtual void askAgentToRebase(const QString& base, const std::optional<QStringList>& conflicts) = 0;
    // Leased to the upstream tip that the incoming commits last showed, else the tip at its start.
    virtual QCoro::Task<> forcePush() = 0;
    // The upstream's commits that HEAD lacks, newest first and at most 200 of them, with their count
    // taken without that limit.
    struct IncomingCommits {
        QList<Commit> commits;
        int count = 0;
    };
    // Empty without an upstream, absent when the read failed.
    virtual QCoro::Task<std::optional<IncomingCommits>> incomingCommits() = 0;

    // --- remotes ---
    // Empty when git fails.
    virtual QCoro::Task<QList<Remote>> loadRemotes() = 0;
    virtual QCoro::Task<bool> addRemote(QString name, QString url) = 0;
    // Runs only what changed, the URL first.
    virtual QCoro::Task<bool> editRemote(Remote remote, QString name, QString url) = 0;
    virtual QCoro::Task<> removeRemote(QString name) = 0;
    virtual QCoro::Task<> fetchRemote(QString name) = 0;

    // --- stash entries ---
    // The file's path, then the old paths of its diffs where they differ.
    static QStringList stashPaths(const FileChanges& file);
    // Every changed file chosen means the whole worktree, untracked files too.
    virtual QCoro::Task<> stash(QString message, QList<FileChanges> files) = 0;
    // Entries are found again by their hash; one that is gone fails with its own text.
    virtual QCoro::Task<> applyStash(Stash entry, bool pop) = 0;
    virtual QCoro::Task<> dropStash(Stash entry) = 0;
    virtual QCoro::Task<> branchFromStash(QString name, Stash entry) = 0;
};

} // namespace corvask
