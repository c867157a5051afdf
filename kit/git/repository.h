#pragma once

#include "kit/error.h"
#include "kit/git/conflicted_file.h"
#include "kit/git/git.h"
#include "kit/git/worktree.h"
#include "kit/history/commit.h"
#include "kit/history/bisect_status.h"
#include "kit/history/blame.h"
#include "kit/history/commit_operation.h"
#include "kit/history/commit_operation_preview.h"
#include "kit/history/commit_span.h"
#include "kit/history/conflict_sides.h"
#include "kit/history/commit_signature.h"
#include "kit/history/log_scope.h"
#include "kit/history/patch_application.h"
#include "kit/history/pending_operation.h"
#include "kit/history/rebase_preview.h"
#include "kit/history/rebase_progress.h"
#include "kit/history/rebase_step.h"
#include "kit/history/reflog_entry.h"
#include "kit/history/reset_mode.h"
#include "kit/history/reset_preview.h"
#include "kit/history/stash.h"
#include "kit/history/submodule.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace corvask {

// One worktree of a repository; every git operation of the program is a member of this value.
// Members are declared here by subject and defined in repository_<subject>.cpp files.
class Repository {
public:
    explicit Repository(const QString& folder) : git(folder) {}

    Git git;
    bool ignoresWhitespace = false;

    const QString& directory() const { return git.directory(); }

    // Untracked files larger than this show no diff.
    static constexpr qint64 largeFileLimit = 0x200000;

    // How far the branch is from its upstream.
    struct Tracking {
        std::optional<QString> upstream; // short name
        int ahead = 0;                   // commits on the branch that the upstream lacks
        int behind = 0;                  // commits on the upstream that the branch lacks

        friend bool operator==(const Tracking&, const Tracking&) = default;
    };

    // A discarded file is to be restored, but the work tree no longer holds what the discard left.
    class ChangedSinceDiscard : public Error {
    public:
        QString errorDescription() const override;
    };

    // --- creation ---
    // Creates the folder (and its parents) and runs `git init --quiet` in it.
    static Repository create(const QString& folder);

    // --- queries ---
    // The questions give their empty answer on any failure; worktrees() throws.
    // The checked-out branch's short name; absent when HEAD is detached.
    std::optional<QString> currentBranch() const;
    // Whether the branch has a commit.
    bool hasCommits() const;
    // The root of the working tree that holds the folder (a linked worktree's own root).
    static std::optional<QString> topLevel(const QString& folder);
    // The main worktree first.
    QList<Worktree> worktrees() const;
    // origin's HEAD (such as "origin/main"), else "main", else "master", when they exist.
    std::optional<QString> defaultBranch() const;
    // Local and remote-tracking branch names without the remotes' symbolic HEADs, in git's order.
    QStringList branchNames() const;
    // Where git keeps the named item of this worktree's git folder: `rev-parse --git-path`, made
    // absolute against the worktree folder. Throws GitError.
    QString gitPath(const QString& name) const;

    // --- diff options ---
    // Carried, together and in this order, by every command whose output goes to DiffParser::parse:
    // no colour, no external driver, renames, the a/ and b/ prefixes, paths from the root.
    static const QStringList& diffOptions();
    // The shared diff options, then --ignore-all-space when whitespace is ignored.
    QStringList diffArguments() const;

    // --- changes ---

    // --- generated files ---

    // --- staging and discarding ---

    // --- review rounds ---
    // A recorded round: its number and the parentless commit that keeps its tree alive.
    struct RecordedRound {
        int number = 0;
        QString commit;
    };
    // "refs/corvask/rounds/<key>/", the key naming the worktree's path with "." and ".." parts and a
    // trailing slash resolved. Runs no git.
    static QString roundsRefPrefix(const QString& worktreePath);
    // The tree of the whole working state, untracked files included, written through a temporary
    // index: the real index and the work tree are never touched.
    QString snapshotTree() const;
    // Commits the tree as the next round of the worktree, numbered above every existing round ref
    // and above `floor`. Never overwrites a round: a clash fails.
    RecordedRound recordRound(const QString& tree, const QString& worktreePath, int floor) const;
    // Deletes every ref under the worktree's prefix, in order; stops at the first failure.
    void deleteRounds(const QString& worktreePath) const;

    // --- commits, sync and worktrees ---

    // --- log ---
    // Commits of the scope, newest first (date order), `limit` of them after skipping `skip`;
    // with a path, only the commits that touched it, following renames.
    QList<Commit> log(const LogScope& scope, const std::optional<QString>& path, int limit, int skip) const;

    // --- history search and commit diffs ---

    // --- signatures ---
    // What git made of the commit's signature; none when the commit carries no signature.
    // Throws GitError.
    std::optional<CommitSignature> signature(const QString& hash) const;

    // --- branches and merging ---

    // --- remotes ---

    // --- reflog and ignore patterns ---
    // HEAD's reflog, newest first, at most `limit` entries; empty when there are no commits.
    // Throws GitError.
    QList<ReflogEntry> reflog(int limit) const;
    // Appends the pattern as a line of .gitignore in this worktree's folder, unless a line already
    // holds it. Throws PlainError for a pattern with a line break or a file that cannot be written
    // (the file is then unchanged).
    void addToGitignore(const QString& pattern) const;

    // --- tags ---
    // Annotated with the trimmed message, or lightweight when it is blank. Throws GitError.
    void createTag(const QString& name, const QString& target, const QString& message) const;
    void pushTag(const QString& name, const QString& remote) const;
    // With a remote, deletes the tag there first and keeps the local one when that fails.
    void deleteTag(const QString& name, const std::optional<QString>& remote) const;
    QSet<QString> remoteTagNames(const QString& remote) const;
    // Never throws: any failure is false.
    bool isValidTagName(const QString& name) const;

    // --- conflicts ---
    // The labels of the two sides for the operation in progress (none: a stash). Never throws.
    ConflictSides conflictSides(const std::optional<PendingOperation>& pending) const;
    // Resolves the whole file with one side; a side that deleted the file removes it. Throws GitError.
    void takeSide(ConflictSide side, const ConflictedFile& file) const;
    // The file's present content becomes its resolution. Throws GitError.
    void markResolved(const QString& path) const;
    // Puts the conflict markers back, undoing a resolution. Throws GitError.
    void restoreConflict(const QString& path) const;
    // `rev-parse --short` of the revision; absent when git fails.
    std::optional<QString> shortHash(const QString& revision) const;
    // The revision's branch name as name-rev gives it, tags left out, a remote branch without
    // "remotes/"; else its short hash.
    std::optional<QString> revisionName(const QString& revision) const;

    // --- revert, cherry-pick and pending operations ---
    // The span's numstat and the conflicts git expects from applying it onto HEAD (backwards for a
    // revert). Throws the numstat's GitError only.
    CommitOperationPreview commitOperationPreview(CommitOperation operation, const CommitSpan& span) const;
    // Lands as one commit per commit (`commit` without message), one commit for the whole span with
    // the message, or staged changes (`commit` false; the message is ignored). A stop at a conflict
    // throws GitError and leaves the operation pending.
    void perform(CommitOperation operation, const CommitSpan& span, bool commit,
                 const std::optional<QString>& message) const;
    // A rebase first, then a merge, a revert, a cherry-pick; absent when nothing is in progress.
    // Never throws.
    std::optional<PendingOperation> pendingOperation() const;
    // Throws GitError.
    void abortOperation(CommitOperation operation) const;

    // --- comparison ---

    // --- patch files ---
    // The span's commits as git's mailbox text. Throws GitError.
    QString formatPatch(const CommitSpan& span) const;
    // A file starting with "From " is a mailbox and lands as commits (`am --3way`, aborted on
    // failure); anything else is a plain diff for the working tree and the index. Throws PatchError
    // when it does not apply or another `am` session is in progress, GitError when counting fails.
    PatchApplication applyPatch(const QString& path) const;

    // --- rebase ---
    // The folder in which git keeps the state of a running rebase ("rebase-merge", else
    // "rebase-apply"); absent when no rebase is in progress. Never throws.
    std::optional<QString> rebaseState() const;
    // The branch's own commits that a rebase onto `upstream` would replay and the target's commits
    // that HEAD lacks, at most 1000 a side, and the conflicts git expects. Throws the log reads'
    // failures only.
    RebasePreview rebasePreview(const QString& upstream) const;
    // Rebases the current branch, stashing uncommitted changes for the time of the rebase. A stop at
    // a conflict throws GitError and leaves the rebase in progress.
    void rebase(const QString& upstream) const;
    // Continue and skip never open an editor. Throw GitError.
    void rebaseContinue() const;
    void rebaseSkip() const;
    void rebaseAbort() const;
    // Never throws.
    std::optional<RebaseProgress> rebaseProgress() const;
    // The commit the upstream's remote-tracking branch points at; absent without an upstream.
    // Never throws.
    std::optional<QString> upstreamTip() const;
    // Pushes the current branch by git's own configuration, with a lease pinned to the upstream
    // commit the caller saw: a remote that has moved since refuses the push. Throws GitError.
    void forcePush(const QString& expectedUpstreamTip) const;

    // --- interactive rebase ---
    // Runs the plan (oldest first) after `base` without any editor. Throws PlainError, before git
    // runs, for a plan listing fewer commits than the branch has after the base, a reword with an
    // empty message or a git folder path with a line break. A stop throws GitError and leaves the
    // rebase in progress.
    void interactiveRebase(const QString& base, const QList<RebaseStep>& steps) const;

    // --- reset ---
    // What moving HEAD to the target would leave and reach (at most 1000 commits a side), and the
    // tracked files with changes. Throws the status's or a log read's failure only.
    ResetPreview resetPreview(const QString& target) const;
    // Throws GitError.
    void reset(const QString& target, ResetMode mode) const;

    // --- stash ---
    // Newest first. Throws GitError.
    QList<Stash> stashes() const;
    StashContents stashContents(const Stash& stash) const;
    // An empty, present path list still ends with "--" (git then stashes everything).
    void stashPush(const QString& message, bool includeUntracked, const std::optional<QStringList>& paths) const;
    // These find the entry again by its hash first, and throw StashGone when it is no longer listed.
    void applyStash(const Stash& stash, bool pop) const;
    void dropStash(const Stash& stash) const;
    void branchFromStash(const QString& name, const Stash& stash) const;

    // --- bisect ---
    // Start and verdicts throw GitError, then read the status.
    std::optional<BisectStatus> bisectStart(const QString& bad, const QString& good) const;
    std::optional<BisectStatus> bisect(BisectVerdict verdict) const;
    // Throws GitError.
    void bisectReset() const;
    // Absent when no bisect runs. Never throws.
    std::optional<BisectStatus> bisectStatus() const;

    // --- blame ---
    // The working-tree version's lines with the commit that last changed each, and those commits
    // read in one log call. Throws GitError.
    Blame blame(const QString& path) const;
    // The configured user.email; absent when there is none or git fails.
    std::optional<QString> userEmail() const;

    // --- submodules and LFS ---
    // In git's order; empty on any failure.
    QList<Submodule> submodules() const;
    // Initializes and checks out every submodule, nested ones too, at the recorded commit.
    // Throws GitError.
    void updateSubmodules() const;
    // Whether the top .gitattributes mentions "filter=lfs"; runs no git.
    bool usesLFS() const;
    // Whether `git lfs` runs; never throws.
    bool lfsInstalled() const;
    // Throws GitError.
    void lfsPull() const;
};

size_t qHash(const Repository::Tracking& tracking, size_t seed = 0);

} // namespace corvask
