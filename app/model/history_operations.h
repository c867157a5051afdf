#pragma once

#include "kit/git/repository.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace corvask {

class RepositoryState;
class CommitSelection;
class FileChooser;
struct CommitOperationPreview;
struct ResetPreview;
struct ReflogEntry;
struct RebaseStep;

// What the history can do to a repository: cherry-pick and revert, checking out, bisecting, resetting
// and rebasing, submodules and patch files. RepositoryModel implements it; views reach it through
// HistoryOperations::of(state).
class HistoryOperations {
  public:
    // The repository's, from the state a view holds.
    static HistoryOperations& of(RepositoryState& state);
    static const HistoryOperations& of(const RepositoryState& state);

    virtual ~HistoryOperations() = default;

    // --- cherry-pick and revert ---
    // What applying the selection would change and where git expects conflicts; absent on any
    // failure, which nobody is told about.
    virtual QCoro::Task<std::optional<CommitOperationPreview>>
    commitOperationPreview(CommitOperation operation, CommitSelection selection) = 0;
    // Lands as one commit for all (`combine`), one commit each, or staged (`commit` false). A stop at
    // conflicts, or a landing left staged, opens the review of the uncommitted changes and says what
    // comes next.
    virtual QCoro::Task<> runCommitOperation(CommitOperation operation, CommitSelection selection,
                                             bool commit, bool combine) = 0;
    // Hands the job to the worktree's agent, naming the conflicts the preview expects.
    virtual void askAgentToApplyCommits(CommitOperation operation, const CommitSelection& selection,
                                        const std::optional<QStringList>& conflicts) = 0;

    // --- history operations ---
    // Refused with install advice, before anything runs, when git-lfs is missing.
    virtual QCoro::Task<> pullLFS() = 0;
    // Detaches HEAD at the commit.
    virtual QCoro::Task<> checkOutCommit(Commit commit) = 0;
    // The full hash goes to the clipboard; the notice shows the short one.
    virtual void copyCommitID(const Commit& commit) = 0;
    // Opens the commit's page on GitHub in the browser, else says why there is none.
    virtual QCoro::Task<> openCommitPage(Commit commit) = 0;
    // The commit is good and HEAD is bad.
    virtual QCoro::Task<> startBisect(Commit commit) = 0;
    // Runs the plan after the base; a stop at a conflict opens the review where it stopped.
    // `commitCount` is the number of rows the plan had.
    virtual QCoro::Task<> interactiveRebase(QString base, QList<RebaseStep> steps, int commitCount) = 0;
    // The commits after the base, oldest first, at most the newest 200; absent when git fails.
    virtual QCoro::Task<std::optional<QList<Commit>>> interactiveRebaseCommits(Commit base) = 0;
    // HEAD's newest 200 reflog entries; empty on any failure.
    virtual QCoro::Task<QList<ReflogEntry>> reflogEntries() = 0;
    // Absent when the hash names no commit.
    virtual QCoro::Task<std::optional<Commit>> reflogCommit(QString hash) = 0;

    // --- rebase control ---
    // Continue and skip hide git's refusal only while files are in conflict; a rebase still pending
    // ends in the stop notice.
    virtual QCoro::Task<> continueRebase() = 0;
    virtual QCoro::Task<> skipRebaseCommit() = 0;
    // After a rebase stopped at a conflict: the review of the changes and where it stopped.
    virtual QCoro::Task<> showRebaseStop() = 0;
    // Abandons what was pending at the last load; nothing pending does nothing.
    virtual QCoro::Task<> abortOperation() = 0;
    virtual QCoro::Task<> abortMerge() = 0;
    virtual QCoro::Task<> abortCommitOperation(CommitOperation operation) = 0;
    // The message of the one commit in which a cherry-pick or revert of several commits lands.
    static QString commitOperationMessage(CommitOperation operation, const CommitSelection& selection);

    // --- reset, bisect and submodules ---
    // Absent when git fails.
    virtual QCoro::Task<std::optional<ResetPreview>> resetPreview(Commit commit) = 0;
    // With the preview that was shown, only while HEAD and the files it lists are as it read them.
    virtual QCoro::Task<> reset(Commit commit, ResetMode mode, std::optional<ResetPreview> shown) = 0;
    virtual QCoro::Task<> markBisect(BisectVerdict verdict) = 0;
    static QString bisectNotice(const std::optional<QString>& testing,
                                const std::optional<QString>& firstBad);
    virtual QCoro::Task<> stopBisect() = 0;
    virtual QCoro::Task<> updateSubmodules() = 0;

    // --- patch files and ignore rules ---
    // A mailbox lands as commits; a plain diff is staged and opened for review.
    virtual QCoro::Task<> applyPatchFile(QUrl file) = 0;
    // Lower-case letters and numbers of the text, at most six words joined by "-".
    static QString subjectSlug(const QString& text);
    virtual QCoro::Task<> ignore(QString pattern) = 0;
    // Asks for a patch file, then applies it; a cancel does nothing.
    virtual QCoro::Task<> applyPatch() = 0;
    // Formats the commits, then asks where to save them; a cancel does nothing.
    virtual QCoro::Task<> savePatch(CommitSelection selection) = 0;
    // The open and save panels; the desktop's dialogs when none is set.
    virtual void setFileChooser(std::shared_ptr<FileChooser> chooser) = 0;
};

} // namespace corvask
