#pragma once

#include "app/model/history_file_tab.h"
#include "app/model/session_access.h"
#include "app/model/watcher_factory.h"
#include "kit/git/repository.h"
#include "kit/review/review_note.h"
#include "kit/review/round.h"
#include "kit/syntax/syntax_token.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace corvask {

class CommitSelection;
class FileChanges;
struct DiffSection;
struct NoteGroups;
class FileChooser;
struct FileDiff;
struct ReviewNote;
class HistoryModel;
class PendingOperation;
class ReviewStore;
class RoundView;
class WindowPresentation;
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
enum class ConflictChoice : quint8;
enum class DiffScope;

// The one model of a repository that all its windows read: its worktrees and the one the windows
// show, the snapshot of that worktree, the review record and the review surface, the texts of user
// operations and the flags that show sheets. Main thread only. A setter tells observers (the
// property's change signal) only when the value changes, except where its declaration says so.
//
// Members are declared here by subject and defined in repository_model_<subject>.cpp files.
class RepositoryModel : public QObject {
    Q_OBJECT

  public:
    using DraftNote = corvask::DraftNote;
    using HunkEdit = corvask::HunkEdit;

    // The registry passes the real file watcher's factory and the session store's; the model watches
    // nothing before start, and without a sessions factory it has no sessions.
    RepositoryModel(const QUrl& root, WatcherFactory watcherFactory,
                    SessionAccessFactory sessionsFactory = {}, QObject* parent = nullptr);
    ~RepositoryModel() override;

    // --- lifecycle ---
    // Each window runs it once when it is shown: worktrees, default base, branch names, watcher,
    // the first load, then a worktree asked for meanwhile. Never fails.
    QCoro::Task<> start();
    // The worktrees of the root, prunable ones left out; a failed listing gives the root alone.
    QCoro::Task<> reloadWorktrees();
    // A new watcher over the selected worktree and the root's .git, replacing the last one.
    void startWatching();
    // Asks for a load. Loads never overlap: a request made while one runs costs one more load, however
    // many come; every caller resumes when the loads it asked for have finished. Never fails.
    QCoro::Task<> refresh();

    // --- worktree selection ---
    // Shows another worktree: empties what belonged to the last one and saves the choice before
    // anything else can run, then refreshes. The path shown already changes nothing.
    QCoro::Task<> selectWorktree(QString path);
    // Before the first start has finished, only remembers the path (the last one counts); afterwards
    // selects the worktree, listing the worktrees again once when the path is not among them.
    QCoro::Task<> openWorktree(QString path);
    // The first worktree that has the branch checked out.
    std::optional<Worktree> worktreeForBranch(const QString& name) const;

    // --- scope and review base ---
    // The selected worktree's scope in the record; uncommitted when it has none.
    DiffScope scope() const;
    // Stores the scope for the selected worktree (saved), shows the whole diff again, clears the line
    // selection and the notice, and refreshes; all of it even when the scope is the same.
    QCoro::Task<> setScope(DiffScope scope);
    // The selected worktree's base branch in the record, else the default base.
    std::optional<QString> base() const;
    // Changed files still in conflict, by their conflict record or a conflicted diff.
    qsizetype conflictCount() const;

    // --- load ---
    // Points the history at the selected worktree and reloads it.
    QCoro::Task<> loadHistory();
    // Whether the part's selected lines were selected on the diff that is shown now.
    bool selectionIsCurrent(const PartKey& key) const;
    // The fingerprint of the diff the part shows: the staged diff, the unstaged one, or for the review
    // part the unstaged diff or else the staged one.
    static QString partFingerprint(const FileChanges& file, DiffPart part);

    // --- operations ---
    // The frame of every user operation that runs git: the label while it runs, the call on the git
    // pool against the selected worktree (whitespace never ignored), a refresh on success and failure
    // alike, then the failure text, the label cleared; true on success, when the caller sets its
    // notice. Failures never escape.
    QCoro::Task<bool> runOperation(QString label, std::function<void(const Repository&)> call);
    // The same frame for a command that talks to another host, run on the network lane.
    QCoro::Task<bool> runNetworkOperation(QString label, std::function<void(const Repository&)> call);
    // The same frame around a call made of several awaited steps.
    QCoro::Task<bool> runOperationSteps(QString label, std::function<QCoro::Task<>(Repository)> steps);
    void clearOperation();
    // Deletes the local branches one after another; the first failure ends it and is thrown.
    QCoro::Task<> deleteEachBranch(Repository repository, QStringList names, bool force);
    // Once no conflict is left, the notice that says what comes next.
    void conflictsResolvedNotice();

    // --- staging ---
    // Each runs as its own labelled operation; none sets a notice unless said.
    QCoro::Task<> stageAll();
    QCoro::Task<> unstageAll();
    // Absent lines mean the whole file. The part's selection (unstaged for staging, staged for
    // unstaging) goes when the operation ends, whether it succeeded or not.
    QCoro::Task<> stage(FileChanges file, std::optional<QSet<LineRef>> lines);
    QCoro::Task<> unstage(FileChanges file, std::optional<QSet<LineRef>> lines);
    // Works through every file with selected lines, as they were when it began: selected staged
    // lines are unstaged, and the same file's unstaged selection is then dropped, not staged.
    QCoro::Task<> stageOrUnstageSelectedLines();
    // Stages the text in place of the hunk's old side, refusing a hunk that changed since the edit
    // began. Nothing happens when no changed file has the path.
    QCoro::Task<> stageHunkEdit(QString path, int hunk, QString text);
    // Starts editing a hunk of the file's unstaged diff; an index out of range does nothing.
    void editHunk(const FileChanges& file, int hunk);
    // Toggles the line in the part's selection, or with `extend` adds the changed lines from the last
    // selected line to it. The part's mark is taken again, even when its selection is now empty.
    void selectLine(const LineRef& line, const QString& path, DiffPart part, bool extend,
                    const FileDiff& diff);
    // Makes the lines the whole selection (none clears it), as the keyboard's current line does.
    void selectOnly(const QString& path, DiffPart part, const QSet<LineRef>& lines);
    bool hasStagedChanges() const;

    // --- discard ---
    // Refused while an agent works in the worktree. An untracked file goes to the Trash whole, never
    // line by line; a tracked file's discard is recorded so that it can be undone.
    QCoro::Task<> discard(FileChanges file, std::optional<QSet<LineRef>> lines);
    // The two recorded discards: the record is kept only once git has succeeded. Throw.
    QCoro::Task<> discardLines(Repository repository, FileChanges file, std::optional<QSet<LineRef>> lines);
    QCoro::Task<> discardWholeFile(Repository repository, FileChanges file);
    // Puts the record back in its own worktree, whichever is selected; the record goes only when that
    // worked.
    QCoro::Task<> undoDiscard(DiscardRecord record);
    QCoro::Task<> restoreDiscard(Repository repository, DiscardRecord record);
    // The selected worktree's records, newest first.
    QList<DiscardRecord> discards() const;
    // Removes the selected worktree's records.
    void forgetDiscards();
    // Whether a session of the selected worktree (shared ones included) has a busy agent.
    bool isAgentWorking() const;

    // --- commit ---
    // Commits the trimmed message (amending when asked); false when nothing was committed.
    QCoro::Task<bool> commit();
    // Commits, then pushes the branch; never while amending.
    QCoro::Task<> commitAndPush();
    // Fills an empty box with the last commit's message while amending. Silent.
    QCoro::Task<> loadAmendMessage();
    // Takes the last commit back, its changes staged; an empty box gets its message.
    QCoro::Task<> undoLastCommit();
    // The selected worktree's notes, in record order.
    QList<ReviewNote> worktreeNotes() const;
    // Requested or verifying notes whose line stands in the staged diff as the note saw it.
    QList<ReviewNote> notesInStagedChanges() const;
    bool isNoteInStagedChanges(const ReviewNote& note) const;

    // --- review rounds ---
    // Records a round of the worktree (absent: the selected one) unless its working state equals the
    // last round's. A failure sets the error and gives no round. Recordings of one worktree run one
    // at a time, so two never compete for a number.
    QCoro::Task<std::optional<Round>> recordRoundSnapshot(QString label, std::optional<QString> worktree,
                                                          bool unread);
    // The user's Record Round: read at once, unless an agent's round is still unread.
    QCoro::Task<> recordRound();
    // An unread round for the session's worktree, or for every worktree when it was shared; then a
    // refresh, and the review opened when the user asked for that.
    QCoro::Task<> agentFinished(std::optional<QString> worktree);
    // Shows the review since a round, a commit or whole; always marks the arrival read, clears the
    // line selection and refreshes, even for the view already shown.
    QCoro::Task<> setRoundView(RoundView view);
    // Only sets the field (a real change marks the changes as not current), as a change of worktree
    // or scope does.
    void assignRoundView(const RoundView& view);
    // Opens the review, showing what changed since the last read round when a round has arrived.
    QCoro::Task<> openReview();
    // Deletes the selected worktree's round refs, then its rounds in the record.
    QCoro::Task<> clearRounds();
    QCoro::Task<> setBaseBranch(QString name);

    // --- review modes and sections ---
    // The toggles return at once; the review or history they open loads in a task of its own.
    void toggleReview();
    // Hides the terminal (turning review on first) or shows it again.
    void toggleTerminal();
    // Closes the history shown over review, back to the mode it was opened from; else opens it.
    void toggleHistory();
    void showHistory();
    // Opens the history on one file: loads the history, then shows the file.
    void showFileHistory(const QString& path, HistoryFileTab tab, std::optional<int> line);
    // Opens the review without the history and sets the scope.
    void compare(DiffScope scope);
    QCoro::Task<> reviewSinceCommit(Commit commit);
    // The selected worktree's rounds, oldest first.
    QList<Round> rounds() const;
    // Asks in the review header before clearing; nothing without rounds.
    void askToClearRounds();
    // The branch scope and a review since a round or commit show each file as one review part.
    bool showsReviewPart() const;
    // The file's parts as the diff shows them, empty ones left out.
    QList<DiffSection> sections(const FileChanges& file) const;
    // None until the file part is highlighted.
    std::optional<LineTokens> lineSyntax(const QString& path, DiffPart part, const DiffLine& line) const;
    // The old side at the review's base, the new side from the index (staged scope, whole diff) or the
    // worktree; either may be absent. Never fails.
    QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<QByteArray>>>
    loadImageVersions(QString path);
    // The revision the review part compares against; "HEAD" when nothing better is known.
    QCoro::Task<QString> baseRevision();

    // --- viewed marks, selection and find ---
    // Viewed while the stored mark equals the file's fingerprint; a changed file's mark lapses.
    bool isViewed(const FileChanges& file) const;
    bool changedSinceViewed(const FileChanges& file) const;
    // A path no longer among the changes counts as viewed.
    bool isViewedPath(const QString& path) const;
    // Marks or unmarks the files in the selected worktree; saves once, also for no files.
    void setViewed(const QList<FileChanges>& files, bool viewed);
    void markViewedAndFocusNext();
    qsizetype selectedLineCount() const;
    // Only selections in unstaged parts can be discarded.
    bool hasSelectedLines() const;
    // Discards the unstaged selection as it was at the call, each file as its own operation.
    QCoro::Task<> discardSelectedLines();
    void findInDiff();
    // Changed paths with a diff line holding the query, case-insensitively; paths and hunk headers
    // are not searched.
    QStringList diffMatches() const;
    // Focuses the next or previous matching file, wrapping around.
    void focusAdjacentMatch(int step);

    // --- review navigation ---
    // Turns review on and moves the focus through the changed files, clamped at the ends.
    void focusAdjacentFile(int step);
    // Moves over the hunks of files that are not viewed, collapsed, generated or unreadable; without
    // any such hunk nothing changes, review mode included.
    void focusAdjacentHunk(int step);
    // Moves over the open notes.
    void focusAdjacentNote(int step);
    // Opens the focused file in the chosen editor at its first added line.
    void openFocusedFileInEditor();
    // Opens a file of the worktree in the chosen editor at the line, once the login shell's
    // environment is there: the window never waits for its capture. A failed command is reported
    // through reportEditorFallback.
    QCoro::Task<> openInEditor(QUrl file, std::optional<int> line);
    // The editor's fallback: says which command failed and that the default app opened the file.
    void reportEditorFallback(const QString& command, bool notFound);
    // Stages (or unstages, in the staged part) the focused hunk; false when there is no hunk of the
    // file's own to stage. A hunk that is gone since it was shown is said in the error message.
    QCoro::Task<bool> stageFocusedHunk();
    // Starts a note on the focused hunk's first changed line; false when there is none.
    bool addNoteOnFocusedHunk();

    // --- notes ---
    // Starts a draft at a line of a hunk of the diff; a position outside the diff does nothing.
    void beginNote(const FileDiff& diff, int hunk, int line);
    // The hunk's lines from three before to three after the line, each behind its diff mark.
    static QString noteExcerpt(const DiffHunk& hunk, int line);
    // Saves the draft unless its body is only white space; the body is kept as typed.
    void saveDraftNote();
    // Unknown ids change nothing.
    void editNote(const QUuid& id, const QString& body);
    void setNoteStatus(const QUuid& id, ReviewNote::Status status);
    // Takes the notes out of the record, keeping their places for an undo.
    void resolveNotes(const QList<ReviewNote>& notes);
    // The selected worktree's notes on the file, every status.
    QList<ReviewNote> notesOnFile(const QString& path) const;
    // Notes are outdated only against the whole current diff of the worktree.
    NoteGroups noteGroups() const;
    // Matched by id; saves even when nothing was deleted.
    void deleteNotes(const QList<ReviewNote>& notes);
    // Puts the last resolved notes back at their places, skipping any the record holds again.
    void undoResolve();
    // Counts leave resolved notes out.
    qsizetype fileNoteCount(const QString& path) const;
    qsizetype worktreeNoteCount(const QString& worktree) const;

    // --- requests to agents ---
    // The repository's sessions, made once by the factory the model was given; none without one.
    SessionAccess* sessions() const;
    // Installs the repository's sessions and the model's agent-finished handler, which holds the
    // model weakly.
    void setSessions(std::unique_ptr<SessionAccess> sessions);
    // Types the text into the target, else the worktree's agent session (leaving out the source),
    // else a new Claude Code session; the notice says whether it was typed or is held, and why.
    void sendRequest(const QString& text, const SessionAccess::Session* source = nullptr,
                     SessionAccess::Session* target = nullptr);
    // Sends the review request for the notes; the open ones among them become requested.
    void sendNotes(const QList<ReviewNote>& notes, SessionAccess::Session* target = nullptr);
    void sendOpenNotes();
    // The selection of the worktree's active running session, unless it is only white space.
    std::optional<QString> terminalSelection() const;
    // The selection, fenced, to another agent session than the one it came from.
    void sendSelectionToAgent();
    // "@path " typed at once into an idle agent, else sent as a request.
    void mentionInAgent(const QString& path);
    // The worktree's sessions that take requests, its agent session first.
    QList<SessionAccess::Session*> requestTargets() const;
    // A new session like the active one, or a shell in the selected worktree.
    void newSession();
    // The first session of the repository, any worktree, that waits for a permission answer.
    SessionAccess::Session* sessionAwaitingPermission() const;
    // The most urgent state of the worktree's own agents: waiting over busy; none when they are idle,
    // unknown or absent.
    std::optional<AgentState> worktreeAgentState(const QString& worktree) const;

    // --- conflicts ---
    // Each runs as a labelled operation; the side taken or the file marked resolved ends in the
    // notice of what comes next once no conflict is left.
    QCoro::Task<> restoreConflict(QString path);
    QCoro::Task<> markResolved(QString path);
    QCoro::Task<> takeConflictSide(ConflictSide side, QString path, ConflictedFile::Kind kind);
    // Writes the file with one hunk resolved by the choice and the others kept, unstaged. Nothing
    // for a path without a parsed text; a file that changed since it was parsed is not written.
    QCoro::Task<> saveMergedText(int hunk, QString path, ConflictChoice choice);

    // --- cherry-pick and revert ---
    // What applying the selection would change and where git expects conflicts; absent on any
    // failure, which nobody is told about.
    QCoro::Task<std::optional<CommitOperationPreview>> commitOperationPreview(CommitOperation operation,
                                                                              CommitSelection selection);
    // Lands as one commit for all (`combine`), one commit each, or staged (`commit` false). A stop at
    // conflicts, or a landing left staged, opens the review of the uncommitted changes and says what
    // comes next.
    QCoro::Task<> runCommitOperation(CommitOperation operation, CommitSelection selection, bool commit,
                                     bool combine);
    // Hands the job to the worktree's agent, naming the conflicts the preview expects.
    void askAgentToApplyCommits(CommitOperation operation, const CommitSelection& selection,
                                const std::optional<QStringList>& conflicts);

    // --- history operations ---
    // Refused with install advice, before anything runs, when git-lfs is missing.
    QCoro::Task<> pullLFS();
    // Detaches HEAD at the commit.
    QCoro::Task<> checkOutCommit(Commit commit);
    // The full hash goes to the clipboard; the notice shows the short one.
    void copyCommitID(const Commit& commit);
    // Opens the commit's page on GitHub in the browser, else says why there is none.
    QCoro::Task<> openCommitPage(Commit commit);
    // The commit is good and HEAD is bad.
    QCoro::Task<> startBisect(Commit commit);
    // Runs the plan after the base; a stop at a conflict opens the review where it stopped.
    // `commitCount` is the number of rows the plan had.
    QCoro::Task<> interactiveRebase(QString base, QList<RebaseStep> steps, int commitCount);
    // The commits after the base, oldest first, at most the newest 200; absent when git fails.
    QCoro::Task<std::optional<QList<Commit>>> interactiveRebaseCommits(Commit base);
    // HEAD's newest 200 reflog entries; empty on any failure.
    QCoro::Task<QList<ReflogEntry>> reflogEntries();
    // Absent when the hash names no commit.
    QCoro::Task<std::optional<Commit>> reflogCommit(QString hash);

    // --- stash ---
    // Pops the newest entry; a collision shows the conflicts instead of git's text.
    QCoro::Task<> popStash();
    // After a failed apply or pop: the uncommitted changes, and the conflicts when there are any.
    QCoro::Task<> showStashCollision();

    // --- branches and tags ---
    // Where a new branch, or one taken from a remote, goes: a new worktree, the shown worktree, or
    // nowhere (only created).
    enum class NewBranchPlace : quint8 { worktree, here, nowhere };
    // Sets `branches` to the shown worktree's branch names.
    QCoro::Task<> reloadBranches();
    // Sets the upstream when the history's refs list none for the branch.
    QCoro::Task<> pushBranch(QString branch, QString remote);
    QCoro::Task<> openPullRequestPage();
    void copyBranchName(const QString& name);
    QCoro::Task<> pushTag(QString tag);
    QCoro::Task<> switchBranch(QString name, bool stash);
    // True when the branch was made; branches are reloaded even after a failure.
    QCoro::Task<bool> createBranch(QString name, QString start, NewBranchPlace place);
    QCoro::Task<bool> checkOutBranch(BranchRef ref, NewBranchPlace place);
    QCoro::Task<bool> renameBranch(QString oldName, QString newName);
    QCoro::Task<bool> deleteBranches(QStringList names, bool force);
    // Absent when git fails.
    QCoro::Task<std::optional<MergePreview>> branchCommits(QString branch);
    // A stop at conflicts opens the review with its notice instead of git's text.
    QCoro::Task<> merge(QString branch, MergeStyle style);
    void askAgentToMerge(const QString& branch, const std::optional<QStringList>& conflicts);
    QCoro::Task<> deleteRemoteBranch(BranchRef ref);
    // True when the tag was made, whatever the push that may follow does.
    QCoro::Task<bool> createTag(QString name, QString target, QString message, bool push);
    QCoro::Task<> deleteTag(QString name, bool alsoOnOrigin);

    // --- sync ---
    QCoro::Task<> fetch();
    bool hasDiverged() const;
    // Git's own text after a failure, for the window to show; sets no error and no notice.
    QCoro::Task<std::optional<QString>> pull();
    QString pullFailureRequest(const QString& message) const;
    QCoro::Task<> push();
    QCoro::Task<> rebase(QString base);
    QCoro::Task<std::optional<RebasePreview>> rebasePreview(QString base);
    void askAgentToRebase(const QString& base, const std::optional<QStringList>& conflicts);
    // Leased to the upstream tip that the incoming commits last showed, else the tip at its start.
    QCoro::Task<> forcePush();
    // The upstream's commits that HEAD lacks, newest first and at most 200 of them, with their count
    // taken without that limit.
    struct IncomingCommits {
        QList<Commit> commits;
        int count = 0;
    };
    // Empty without an upstream, absent when the read failed.
    QCoro::Task<std::optional<IncomingCommits>> incomingCommits();

    // --- remotes ---
    // Empty when git fails.
    QCoro::Task<QList<Remote>> loadRemotes();
    QCoro::Task<bool> addRemote(QString name, QString url);
    // Runs only what changed, the URL first.
    QCoro::Task<bool> editRemote(Remote remote, QString name, QString url);
    QCoro::Task<> removeRemote(QString name);
    QCoro::Task<> fetchRemote(QString name);

    // --- worktree operations ---
    // The folder beside the main worktree for a new worktree of the branch.
    static QString worktreeFolder(const QString& rootPath, const QString& branch);
    // Makes the worktree on a new branch, copies the included files into it and shows it.
    QCoro::Task<bool> createWorktree(QString branch, QString path, std::optional<QString> base);
    QCoro::Task<bool> createWorktreeForBranch(QString branch);
    // Opens a started session of the kind in the selected worktree, closing review; a task that is not
    // blank is handed to it cleaned, to be typed once the agent takes input.
    void startAgent(SessionKind kind, const QString& task);
    // Off the main thread; throws the first failure of the listing or the copy.
    static QCoro::Task<> copyWorktreeIncludes(QUrl source, QUrl destination);
    // The worktree's paths with staged, unstaged or untracked changes, untracked ones file by file;
    // empty when git fails.
    QCoro::Task<QStringList> uncommittedPaths(QString worktree);
    // Of those, the tracked ones: what a rebase's autostash puts aside. Empty when git fails.
    QCoro::Task<QStringList> autostashPaths(QString worktree);
    // Whether a worktree may go now, whether its branch is in the default base, and how many of its
    // notes are unresolved (they go with it).
    struct RemovalCheck {
        std::optional<QString> blocker;
        bool isMerged = false;
        int unresolvedNotes = 0;
        friend bool operator==(const RemovalCheck&, const RemovalCheck&) = default;
    };
    // Never fails: a failing status counts as clean, a failing ancestry test as not merged.
    QCoro::Task<RemovalCheck> checkRemoval(Worktree worktree);
    // Checks the blockers again first; a branch git keeps does not stop the removal.
    QCoro::Task<> removeWorktree(Worktree worktree, bool deleteBranch);
    // The user default "newBranchPlace" holds the raw value; none stored means a new worktree.
    static QString rawValue(NewBranchPlace place);
    static std::optional<NewBranchPlace> newBranchPlace(const QString& raw);

    // --- rebase control ---
    // Continue and skip hide git's refusal only while files are in conflict; a rebase still pending
    // ends in the stop notice.
    QCoro::Task<> continueRebase();
    QCoro::Task<> skipRebaseCommit();
    // After a rebase stopped at a conflict: the review of the changes and where it stopped.
    QCoro::Task<> showRebaseStop();
    // Abandons what was pending at the last load; nothing pending does nothing.
    QCoro::Task<> abortOperation();
    QCoro::Task<> abortMerge();
    QCoro::Task<> abortCommitOperation(CommitOperation operation);
    // The message of the one commit in which a cherry-pick or revert of several commits lands.
    static QString commitOperationMessage(CommitOperation operation, const CommitSelection& selection);

    // --- reset, bisect and submodules ---
    // Absent when git fails.
    QCoro::Task<std::optional<ResetPreview>> resetPreview(Commit commit);
    QCoro::Task<> reset(Commit commit, ResetMode mode);
    QCoro::Task<> markBisect(BisectVerdict verdict);
    static QString bisectNotice(const std::optional<QString>& testing,
                                const std::optional<QString>& firstBad);
    QCoro::Task<> stopBisect();
    QCoro::Task<> updateSubmodules();

    // --- stash entries ---
    // The file's path, then the old paths of its diffs where they differ.
    static QStringList stashPaths(const FileChanges& file);
    // Every changed file chosen means the whole worktree, untracked files too.
    QCoro::Task<> stash(QString message, QList<FileChanges> files);
    // Entries are found again by their hash; one that is gone fails with its own text.
    QCoro::Task<> applyStash(Stash entry, bool pop);
    QCoro::Task<> dropStash(Stash entry);
    QCoro::Task<> branchFromStash(QString name, Stash entry);

    // --- patch files and ignore rules ---
    // A mailbox lands as commits; a plain diff is staged and opened for review.
    QCoro::Task<> applyPatchFile(QUrl file);
    // Lower-case letters and numbers of the text, at most six words joined by "-".
    static QString subjectSlug(const QString& text);
    QCoro::Task<> ignore(QString pattern);
    // Asks for a patch file, then applies it; a cancel does nothing.
    QCoro::Task<> applyPatch();
    // Formats the commits, then asks where to save them; a cancel does nothing.
    QCoro::Task<> savePatch(CommitSelection selection);
    // The open and save panels; the desktop's dialogs when none is set.
    void setFileChooser(std::shared_ptr<FileChooser> chooser);

    // --- state ---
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
    // Tells observers on every assignment.
    const ReviewRecord& record() const;
    void setRecord(const ReviewRecord& record);
    const RoundView& roundView() const;
    bool hasLoaded() const;
    void setHasLoaded(bool loaded);
    const std::optional<QString>& pendingWorktree() const;
    void setPendingWorktree(const std::optional<QString>& path);
    bool changesAreCurrent() const;
    void setChangesAreCurrent(bool current);
    const std::optional<QString>& operation() const;
    void setOperation(const std::optional<QString>& label);
    // Labelled operations are numbered as they start; `gitWorkEnded` gives the number.
    quint64 operationsStarted() const;
    const std::optional<QString>& errorMessage() const;
    void setErrorMessage(const std::optional<QString>& message);
    // The text of the last failed load, to tell it apart from an operation's error. Not observed.
    const std::optional<QString>& loadError() const;
    void setLoadError(const std::optional<QString>& message);
    const std::optional<QString>& notice() const;
    void setNotice(const std::optional<QString>& notice);
    // Turning review off shows the terminal again, on every assignment.
    bool isReviewing() const;
    void setIsReviewing(bool reviewing);
    const std::optional<DiscardRecord>& lastDiscard() const;
    void setLastDiscard(const std::optional<DiscardRecord>& discard);
    // Tells observers on every assignment.
    const std::optional<ResolvedNotes>& lastResolved() const;
    void setLastResolved(const std::optional<ResolvedNotes>& notes);
    const QHash<PartKey, QSet<LineRef>>& selection() const;
    void setSelection(const QHash<PartKey, QSet<LineRef>>& selection);
    const QHash<PartKey, QString>& selectionMarks() const;
    void setSelectionMarks(const QHash<PartKey, QString>& marks);
    const QString& commitMessage() const;
    void setCommitMessage(const QString& message);
    bool amend() const;
    void setAmend(bool amend);
    const std::optional<DraftNote>& draftNote() const;
    void setDraftNote(const std::optional<DraftNote>& note);
    const std::optional<QString>& focusedFile() const;
    void setFocusedFile(const std::optional<QString>& path);
    const std::optional<QUuid>& focusedNote() const;
    void setFocusedNote(const std::optional<QUuid>& id);
    const std::optional<HunkStop>& hunkTarget() const;
    void setHunkTarget(const std::optional<HunkStop>& stop);
    const std::optional<HunkStop>& focusedHunk() const;
    void setFocusedHunk(const std::optional<HunkStop>& stop);
    HistoryModel* history() const;
    // How the model's windows present it.
    WindowPresentation* presentation() const;
    ReviewStore& store() const;
    // Whether a save of the record is on its way to the file (saves are coalesced and written off the
    // main thread). Not observed; recordSaved() tells when the file has caught up.
    bool isSavingRecord() const;
    // For the program's end, once the pools are drained and no event loop is left to finish a save:
    // writes the record here when a change of it may not have reached the file.
    void finishSavingRecord();
    // Shows what a file the program keeps was set aside as, after any error already shown, so each
    // is said once; the texts name the copies.
    void tellSetAside(const QStringList& messages);
    static QString recordUnreadableText(const QString& copy);
    static QString recordReplacedText(const QString& copy);
    // The current watcher; none before start. Tells observers on every replacement.
    const void* watcher() const;
    // The running refresh loop, by its number; absent while no load is wanted.
    std::optional<quint64> refreshLoop() const;
    bool refreshRequested() const;
    void setRefreshRequested(bool requested);
    // Tells observers on every assignment.
    const QHash<PartKey, DiffSyntax>& syntax() const;
    void setSyntax(const QHash<PartKey, DiffSyntax>& syntax);
    // Highlighted file versions kept between loads. Not observed.
    QHash<QString, FileSyntax>& syntaxCache() const;
    // File versions the highlighting has parsed so far. Not observed.
    quint64 syntaxParseCount() const;
    // The preference "ignoresWhitespace", followed by every model; every assignment asks for a refresh.
    bool ignoresWhitespace() const;
    void setIgnoresWhitespace(bool ignores);
    // Tells observers on every assignment.
    const std::optional<HunkEdit>& hunkEdit() const;
    void setHunkEdit(const std::optional<HunkEdit>& edit);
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
    void recordChanged();
    // The file holds the record as it was at the last change, or the save failed and says so.
    void recordSaved();
    void roundViewChanged();
    void hasLoadedChanged();
    void pendingWorktreeChanged();
    void changesAreCurrentChanged();
    void operationChanged();
    // The git of a labelled operation is done, before the refresh and the texts that follow it.
    void gitWorkEnded(quint64 operation, bool succeeded);
    void errorMessageChanged();
    void noticeChanged();
    void isReviewingChanged();
    void lastDiscardChanged();
    void lastResolvedChanged();
    void selectionChanged();
    void selectionMarksChanged();
    void commitMessageChanged();
    void amendChanged();
    void draftNoteChanged();
    void focusedFileChanged();
    void focusedNoteChanged();
    void hunkTargetChanged();
    void focusedHunkChanged();
    void watcherChanged();
    void refreshLoopChanged();
    void refreshRequestedChanged();
    void syntaxChanged();
    void ignoresWhitespaceChanged();
    void hunkEditChanged();
    void remoteTagsChanged();
    void rebaseProgressChanged();

  private:
    struct State;
    class RefreshLoopEnd;

    struct Snapshot;

    // One snapshot load of the selected worktree; only the refresh loop runs it. Everything it reads
    // is assigned at once, so no observer meets half of one load and half of the last.
    QCoro::Task<> load();
    QCoro::Task<> runRefreshLoop();
    // The selected worktree as the history reads it.
    Repository historyRepository() const;
    // Reads all a load shows besides the changes, which it is given; blocking, for the git pool. The
    // commits ahead are read only with a base.
    static Snapshot readSnapshot(const Repository& repository, const QString& root,
                                 QList<FileChanges> changes, std::optional<QString> commitsBase);
    // Assigns the snapshot's fields, then tells the observers of those that changed.
    void publish(Snapshot snapshot);
    // The worktrees of the root, prunable ones left out; the root alone when git cannot list them.
    // Blocking, for the git pool.
    static QList<Worktree> listWorktrees(const QString& root);
    // Restarts the syntax highlighting of the changes; the highlighting task itself comes with the
    // syntax highlighting of diffs.
    void highlightSyntax(const QList<FileChanges>& changes);
    // One highlighting pass; publishes only while it is the last one started and the worktree, scope
    // and round view are those it began with.
    QCoro::Task<> syntaxPass(QList<FileChanges> changes, quint64 generation);
    // The start of the operation frame in any worktree: the label, the steps, then the refresh. Gives
    // the failure text and leaves the label and the error to the caller.
    QCoro::Task<std::optional<QString>> runLabelled(QString label, QString worktree,
                                                    std::function<QCoro::Task<>(Repository)> steps);
    // One kit call on the git pool (or the given one); resumes only while the model lives.
    QCoro::Task<> callOnPool(Repository repository, std::function<void(const Repository&)> call,
                             QThreadPool* pool = nullptr);
    // Removes the part's selected lines.
    void dropSelection(const PartKey& key);
    // "<label> failed: …" for an action on changes of the file that git no longer shows.
    static QString goneSinceShown(const QString& label, const QString& path);
    // Takes the part's mark again, so the selection is known to describe the diff shown now.
    void markPart(const PartKey& key);
    // Appends the discard to the record, makes it the last one and saves.
    void keepDiscard(const DiscardRecord& record);
    // Tells observers of the record, which was changed in place, and saves it.
    void saveRecord();
    // Writes the record on the pool until the file has the latest; a failure becomes the error and is
    // tried again at the next change.
    QCoro::Task<> writeRecord();
    // Each copy of the record the store made, said in the text made for it.
    void tellSetAside(const QStringList& copies, QString (*text)(const QString& copy));
    // One recording of a round, in the worktree's turn; nothing for an unchanged working state.
    struct RoundRecording;
    QCoro::Task<RoundRecording> recordRoundIn(QString label, QString worktree, bool unread);
    std::optional<QString> headOf(const QString& worktreePath) const;
    // Adds a worktree with the call in the main worktree, then copies the included files into it; a
    // failure becomes the error and ends the label.
    QCoro::Task<bool> addPreparedWorktree(QString path, std::function<void(const Repository&)> add);
    // A rebase in the frame: a stop at a conflict shows where it stopped instead of git's text.
    // True on success.
    QCoro::Task<bool> runRebase(QString label, std::function<void(const Repository&)> call);
    // Continues or skips, then says where the rebase stands.
    QCoro::Task<> stepRebase(bool skip);
    // After a failed apply or pop: git's text unless files are in conflict, then the collision.
    QCoro::Task<> reportStashFailure(QString failure);
    std::shared_ptr<FileChooser> fileChooser() const;
    // Whether a session runs in exactly that worktree.
    bool runsSessionIn(const QString& worktreePath) const;
    // Stops and drops the worktree's sessions.
    void dropWorktreeSessions(const QString& worktreePath);

    std::unique_ptr<State> d;
};

} // namespace corvask
