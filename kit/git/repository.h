#pragma once

#include "kit/error.h"
#include "kit/git/commit_summary.h"
#include "kit/git/conflicted_file.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_changes.h"
#include "kit/git/git.h"
#include "kit/git/line_ref.h"
#include "kit/git/worktree.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace corvask {

class UntrackedReads;
namespace PathOrder {
class KeptKeys;
}

// The history's value types, declared only: a change to one of them rebuilds the files that use it,
// not every file that holds a Repository.
struct BisectStatus;
enum class BisectVerdict : quint8;
struct Blame;
struct BranchRef;
struct Commit;
struct CommitComparison;
enum class CommitOperation : quint8;
struct CommitOperationPreview;
struct CommitSignature;
struct CommitSpan;
enum class ConflictSide : quint8;
struct ConflictSides;
class LogScope;
struct MergePreview;
enum class MergeStyle;
class PatchApplication;
class PendingOperation;
struct RebasePreview;
struct RebaseProgress;
struct RebaseStep;
struct ReflogEntry;
struct Remote;
enum class ResetMode : quint8;
struct ResetPreview;
struct Stash;
struct StashContents;
struct Submodule;

// One worktree of a repository; every git operation of the program is a member of this value.
// Members are declared here by subject and defined in repository_<subject>.cpp files.
class Repository {
  public:
    explicit Repository(const QString& folder) : git(folder) {}

    Git git;
    bool ignoresWhitespace = false;
    // Kept by the caller from read to read, so that untracked files that did not change are not
    // read again; without it every read reads them all.
    std::shared_ptr<UntrackedReads> untrackedReads;

    const QString& directory() const { return git.directory(); }

    // Untracked files larger than this show no diff.
    static constexpr qint64 largeFileLimit = 0x200000;
    // Previews of history-changing operations read at most this many commits a side.
    static constexpr int previewLimit = 1000;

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

    // A branch or tag that no longer points at the commit it was shown at; nothing was deleted.
    class BranchMoved : public Error {
      public:
        // `onlyHere`: how many commits the branch now holds that no other branch has; absent when
        // that could not be read.
        BranchMoved(QString name, std::optional<int> onlyHere) : name(std::move(name)), onlyHere(onlyHere) {}
        QString errorDescription() const override;

        QString name;
        std::optional<int> onlyHere;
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
    // The same, or git's failure thrown: a folder outside every repository, one git will not read
    // (a repository another user owns), a folder that is gone.
    static QString requireTopLevel(const QString& folder);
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
    // One entry per changed path of the scope, in PathOrder; the base is used by the branch scope
    // only. Throws the GitError of the first failing read.
    QList<FileChanges> changes(DiffScope scope, const std::optional<QString>& base = std::nullopt) const;
    // The same paths and states as changes(DiffScope::uncommitted), listed by one `git status` before
    // any line is read, for a window that shows the names while the lines come: no entry has hunks,
    // counts or a reason but a conflict's, and each one's linesRead is false. Sorted with the kept
    // keys, so that the full read finds them made. Throws GitError.
    QList<FileChanges> changedNames() const;
    // One entry per path: the diffs, the conflict and the untracked entry of each path together.
    // Sorted with the keys kept there when given.
    static QList<FileChanges> mergeChanges(const QList<FileDiff>& staged, const QList<FileDiff>& unstaged,
                                           const QList<FileChanges>& untracked,
                                           const QList<ConflictedFile>& conflicts,
                                           PathOrder::KeptKeys* sortKeys = nullptr);
    // Unmerged paths, in PathOrder. Throws GitError.
    QList<ConflictedFile> conflictedFiles() const;
    // Each untracked path with a made-up diff or a reason, in git's order. Throws GitError.
    QList<FileChanges> untrackedChanges() const;
    // Never fails: what cannot be shown becomes a reason.
    FileChanges untrackedChange(const QString& path) const;
    // When whitespace is ignored, adds the paths that each probe (arguments of a name-only diff)
    // names and the changes lack, with the reason "Only whitespace changed". Throws GitError.
    QList<FileChanges> addWhitespaceOnlyChanges(QList<FileChanges> changes,
                                                const QList<QStringList>& probes) const;

    // --- generated files ---
    // The paths that count as generated: by the linguist-generated attribute, a lock-file name, or
    // a generator marker near the top of the file. Never fails.
    QSet<QString> generatedFiles(const QStringList& paths) const;
    // Path to value, from the NUL-separated output of `check-attr -z`.
    static QHash<QString, QString> checkAttrValues(QStringView output);
    // Whether one of the first lines of the work-tree file carries "Code generated" and "DO NOT EDIT".
    bool hasGeneratedHeader(const QString& path) const;
    static const QSet<QString>& lockFileNames();

    // --- staging and discarding ---
    // What a whole-file discard hands back for undoing it.
    struct DiscardedFile {
        std::optional<QString> blob; // the content before the discard; absent when there was no file
        QString leftBlob;            // the content the discard left; empty when none
    };
    // Absent lines mean the whole file. Selections index the unstaged diff, or the staged diff for
    // unstaging. Every operation throws the GitError of its first failing step.
    void stage(const FileChanges& changes, const std::optional<LineSelection>& lines = std::nullopt) const;
    void unstage(const FileChanges& changes, const std::optional<LineSelection>& lines = std::nullopt) const;
    // Stages the edited text in place of the hunk's old side. Throws PlainError when the hunk is no
    // longer the one shown, or when there is nothing to stage.
    void stageEditedHunk(const FileChanges& changes, int hunk, const QStringList& lines) const;
    // `apply --recount --whitespace=nowarn [--cached] [-R] -`; an absent patch runs nothing. A patch
    // holding U+FFFD is refused unless the file (at path, in the index and the work tree) is UTF-8
    // text, where the character is real rather than a stand-in for other bytes.
    void applyPatchText(const std::optional<QString>& patch, bool cached, bool reverse,
                        const QString& path = QString()) const;
    // The patch that was applied in reverse to the work tree; absent when nothing was discarded.
    std::optional<QString> discardLines(const FileChanges& changes,
                                        const std::optional<LineSelection>& lines = std::nullopt) const;
    // Checks the file out from the index after saving its exact bytes.
    DiscardedFile discardFile(const FileChanges& changes) const;
    // The object id of the file's exact bytes (a link's target name); empty when there is no file.
    QString blobID(const QString& path) const;
    // Puts the saved content back; throws ChangedSinceDiscard when the file no longer holds `expected`.
    void restoreFile(const QString& path, const std::optional<QString>& blob,
                     const std::optional<QString>& expected) const;
    void restoreLines(const QString& patch) const;
    // Stages every change of the worktree, untracked files too: `add -A`.
    void stageEverything() const;
    // Empties the index: `reset -q`, or `rm -r --cached --quiet .` before the first commit.
    void unstageEverything() const;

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
    // What changed in the work tree since a round's tree, untracked files included, one entry per
    // file with only an unstaged diff, in path order.
    QList<FileChanges> changesSinceTree(const QString& tree) const;

    // --- commits, sync and worktrees ---
    // The questions give their empty answer on any failure; the rest throw GitError.
    // Commits what is staged with the message (given on standard input, never opening an editor).
    void commit(const QString& message, bool amend) const;
    // Trimmed of white space and line breaks.
    std::optional<QString> lastCommitMessage() const;
    // The current branch's upstream and how far the branch is from it.
    Tracking tracking() const;
    // The file's bytes at the revision, unfiltered.
    std::optional<QByteArray> fileData(const QString& path, const QString& revision) const;
    std::optional<QString> mergeBase(const QString& ref) const;
    // Whether HEAD has a parent.
    bool canUndoLastCommit() const;
    // Moves the branch back one commit, keeping its changes staged.
    void undoLastCommit() const;
    void popStash() const;
    int stashCount() const;
    void fetchAll() const;
    // Fast-forward only.
    void pull() const;
    // A branch without upstream is pushed to origin, or to the only remote when origin does not
    // exist, and gets it as its upstream; any other state is a plain push.
    void pushCurrentBranch() const;
    // The newest commits in base..HEAD, at most `limit`.
    QList<CommitSummary> commitsAhead(const QString& base, int limit) const;
    std::optional<QString> originURL() const;
    // A new worktree at the path on a new branch, made at the base or at HEAD.
    void addWorktreeWithNewBranch(const QString& path, const QString& branch,
                                  const std::optional<QString>& base) const;
    void addWorktree(const QString& path, const QString& branch) const;
    void removeWorktree(const QString& path) const;

    // --- log ---
    // Commits of the scope, newest first (date order), `limit` of them after skipping `skip`;
    // with a path, only the commits that touched it, following renames.
    QList<Commit> log(const LogScope& scope, const std::optional<QString>& path, int limit, int skip) const;

    // --- history search and commit diffs ---
    // Commits whose message, author name or e-mail address holds the query as fixed text, ignoring
    // case; without a path, also those that changed a path holding it; and the commit the query
    // names when it looks like a hash, wherever it lies. Newest first by author time, each once, at
    // most `limit`. A blank query gives the plain log. Throws GitError.
    QList<Commit> searchLog(const LogScope& scope, const QString& query, const std::optional<QString>& path,
                            int limit) const;
    // Commits that add or remove the term, ignoring case, in log order; with a path, following its
    // renames. A blank term gives the plain log. Throws GitError.
    QList<Commit> searchCode(const LogScope& scope, const QString& term, const std::optional<QString>& path,
                             int limit) const;
    // A merge against its first parent; a root commit's files as added. Throws GitError.
    QList<FileDiff> commitDiff(const QString& hash) const;
    // Full hashes of the commits `from` reaches and `excluded` does not. Throws GitError.
    QSet<QString> hashesReachable(const QString& from, const QString& excluded) const;
    // Most recently committed first; empty on any failure.
    QStringList localBranchNames() const;
    // Throw GitError.
    void checkoutDetached(const QString& hash) const;
    // Creates the branch without switching to it.
    void createBranchAt(const QString& name, const QString& start) const;

    // --- signatures ---
    // What git made of the commit's signature; none when the commit carries no signature.
    // Throws GitError.
    std::optional<CommitSignature> signature(const QString& hash) const;

    // --- branches and merging ---
    // Local branches, remote-tracking branches and tags, newest tip first, tags peeled to their
    // commits. Throws GitError.
    QList<BranchRef> branches() const;
    // Local branches whose tips the target reaches; empty on any failure.
    QSet<QString> mergedBranchNames(const QString& target) const;
    // Subjects of the commits that only the local branch reaches: no other local branch and no
    // remote-tracking branch. Given a tip, the commits that it reaches instead of the branch's own
    // (what a deletion that the tip pins would lose). Throws GitError.
    QStringList commitsOnlyOn(const QString& branch, const QString& tip = {}) const;
    // The full commit id the local branch points at. Throws GitError when there is no such branch.
    QString branchTip(const QString& name) const;
    // Paths with staged, unstaged or untracked changes, untracked ones file by file; empty on any
    // failure.
    QStringList uncommittedPaths() const;
    // Paths of tracked files with staged or unstaged changes, untracked files left out. Throws
    // GitError.
    QStringList changedTrackedPaths() const;
    // With `stashFirst`, uncommitted changes go into a stash first; when the switch then fails, the
    // stash stays and the thrown GitError names it. Throws GitError.
    void switchBranch(const QString& name, bool stashFirst) const;
    // Creates the branch at the start point (a branch, remote branch, tag or hash) and switches to it.
    void createBranch(const QString& name, const QString& startPoint) const;
    // A local branch that tracks the remote branch, switched to or only created.
    void trackRemoteBranch(const QString& remoteBranch, const QString& localName, bool switchTo) const;
    void renameBranch(const QString& oldName, const QString& newName) const;
    // Deletes the local branch if it still points at `tip` (the tip the user was shown; empty: the
    // tip it has now), with its upstream and other settings and its reflog. Unforced, git refuses a
    // branch that is not merged; forced, it is deleted anyway, but never while a worktree has it
    // checked out or is rebasing or bisecting it. Throws BranchMoved when it points elsewhere, else
    // GitError.
    void deleteBranch(const QString& name, const QString& tip, bool force) const;
    // What merging the branch into HEAD would bring, worked out without touching the index or the
    // work tree. Throws GitError when the commits or the paths cannot be read.
    MergePreview mergePreview(const QString& branch) const;
    void merge(const QString& branch, MergeStyle style) const;
    void mergeAbort() const;
    // False on any failure.
    bool isMerging() const;

    // --- remotes ---
    // Throws GitError.
    QList<Remote> remotes() const;
    // In git's order; empty on any failure.
    QStringList remoteNames() const;
    void addRemote(const QString& name, const QString& url) const;
    void renameRemote(const QString& oldName, const QString& newName) const;
    void removeRemote(const QString& name) const;
    void setRemoteURL(const QString& name, const QString& url) const;
    // Fetches the remote, dropping remote-tracking branches that it no longer has.
    void fetch(const QString& remote) const;
    // Pushes the local branch to the branch of the same name on the remote.
    void push(const QString& branch, const QString& remote, bool setUpstream) const;
    // Deletes a remote-tracking branch's branch on its remote ("origin/a/b": a/b on origin; the
    // longest remote name that prefixes the ref wins). Any other ref, or a name without "/", does
    // nothing.
    void deleteRemoteBranch(const BranchRef& ref) const;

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
    // With a remote, deletes the tag there first and keeps the local one when that fails. Given the
    // commit it was shown naming, deletes it only while it still names that commit, else throws
    // BranchMoved.
    void deleteTag(const QString& name, const std::optional<QString>& remote,
                   const QString& shownCommit = {}) const;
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
    // throws GitError and leaves the operation pending. The one-commit landing refuses to start over
    // staged changes.
    void perform(CommitOperation operation, const CommitSpan& span, bool commit,
                 const std::optional<QString>& message) const;
    // A rebase first, then a merge, a revert, a cherry-pick; absent when nothing is in progress.
    // Never throws.
    std::optional<PendingOperation> pendingOperation() const;
    // Throws GitError.
    void abortOperation(CommitOperation operation) const;

    // --- comparison ---
    // A revision is its own ancestor. Never throws: any failure is false.
    bool isAncestor(const QString& ancestor, const QString& descendant) const;
    bool headContains(const QString& commit) const;
    // Whether HEAD holds a commit that no branch, tag or remote-tracking branch holds, as a detached
    // HEAD's own commits are. Never throws: any failure is false.
    bool headHoldsCommitsOnNoBranch() const;
    // Throws the GitError of the diff or the log read.
    CommitComparison compare(const QString& from, const QString& to) const;

    // --- patch files ---
    // The span's commits as git's mailbox text, in git's bytes (a commit may hold any encoding).
    // Throws GitError.
    QByteArray formatPatch(const CommitSpan& span) const;
    // A file starting with "From " is a mailbox and lands as commits (`am --3way`, aborted on
    // failure); anything else is a plain diff for the working tree and the index. Throws PatchError
    // when it does not apply or another `am` session is in progress, GitError when counting fails.
    PatchApplication applyPatch(const QString& path) const;

    // --- rebase ---
    // The folder in which git keeps the state of a running rebase ("rebase-merge", else
    // "rebase-apply"); absent when no rebase is in progress. Never throws.
    std::optional<QString> rebaseState() const;
    // The commits a rebase onto `upstream` would pick, as git's to-do list will hold them, with the
    // merges it flattens and the commits it skips, and the target's commits that HEAD lacks, at most
    // 1000 a side listed; and the conflicts git expects. Throws the log reads' failures only.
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
    // empty message, a git folder path with a line break or a rebase already in progress. A stop
    // throws GitError and leaves the rebase in progress.
    void interactiveRebase(const QString& base, const QList<RebaseStep>& steps) const;

    // --- reset ---
    // What moving HEAD to the target would leave and reach (at most 1000 commits a side), the
    // tracked files with changes and the untracked files the target would write over, all read
    // against the HEAD commit it records. Throws the failure of a log read or of a command that
    // lists files.
    ResetPreview resetPreview(const QString& target) const;
    // Throws GitError.
    void reset(const QString& target, ResetMode mode) const;
    // The same, only while HEAD is still at the commit the preview was read at and, for a hard
    // reset, no file has changes the preview did not list; else throws PlainError and resets
    // nothing.
    void reset(const QString& target, ResetMode mode, const ResetPreview& shown) const;

    // --- stash ---
    // Newest first. Throws GitError.
    QList<Stash> stashes() const;
    StashContents stashContents(const Stash& stash) const;
    // An empty, present path list still ends with "--" (git then stashes everything).
    void stashPush(const QString& message, bool includeUntracked,
                   const std::optional<QStringList>& paths) const;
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
