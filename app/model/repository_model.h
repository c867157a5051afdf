#pragma once

#include "app/model/branch_operations.h"
#include "app/model/changed_names_ahead.h"
#include "app/model/history_operations.h"
#include "app/model/repository_state.h"
#include "app/model/review_operations.h"
#include "app/model/session_access.h"
#include "app/model/turn_queue.h"
#include "app/model/watcher_factory.h"
#include "app/model/worktree_operations.h"
#include "kit/git/repository.h"
#include "kit/process/folder_anchor.h"
#include "kit/review/note_line_counts.h"
#include "kit/review/review_record.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace corvask {

class FileChanges;
class FileChooser;
class SessionAccess;
class UntrackedReads;
struct NoteChange;
struct PartKey;
enum class DiffPart : quint8;

// The one model of a repository that all its windows read: RepositoryState holds what they read,
// and the model runs the operations of each subject header on it. Main thread only.
//
// Members are declared here and in the subject headers by subject, and defined in
// repository_model_<subject>.cpp files.
class RepositoryModel : public RepositoryState,
                        public ReviewOperations,
                        public BranchOperations,
                        public WorktreeOperations,
                        public HistoryOperations {
    Q_OBJECT

  public:
    // The registry passes the real file watcher's factory and the session store's; the model watches
    // nothing before start, and without a sessions factory it has no sessions.
    RepositoryModel(const QUrl& root, WatcherFactory watcherFactory,
                    SessionAccessFactory sessionsFactory = {}, QObject* parent = nullptr);
    ~RepositoryModel() override;

    // --- lifecycle ---
    // Each window runs it once when it is shown: worktrees, default base, branch names, watcher,
    // the first load, then a worktree asked for meanwhile. Never fails.
    QCoro::Task<> start();
    // Starts listing the changed names of the selected worktree while the window is built, before
    // any load: the first load shows them if it loads that worktree's uncommitted changes. Does
    // nothing once a load has started.
    void readChangedNamesAhead();
    // The same, from a read a caller started before this model was made; taken only for the selected
    // worktree before any load, and dropped otherwise.
    void takeChangedNamesAhead(ChangedNamesAhead read);
    // The worktrees of the root, prunable ones left out; a failed listing gives the root alone.
    QCoro::Task<> reloadWorktrees();
    // A new watcher over the selected worktree and the root's .git, replacing the last one.
    void startWatching();
    // Asks for a load. Loads never overlap: a request made while one runs costs one more load, however
    // many come; every caller resumes when the loads it asked for have finished. Never fails.
    QCoro::Task<> refresh();
    // Installs the repository's sessions and the model's agent-finished handler, which holds the
    // model weakly.
    void setSessions(std::unique_ptr<SessionAccess> sessions);
    // The current watcher; none before start. Tells observers on every replacement.
    const void* watcher() const;
    bool refreshRequested() const;

    // --- load ---
    // Points the history at the selected worktree and reloads it.
    QCoro::Task<> loadHistory();
    // Whether the part's selected lines were selected on the diff that is shown now.
    bool selectionIsCurrent(const PartKey& key) const;
    // The fingerprint of the diff the part shows: the staged diff, the unstaged one, or for the review
    // part the unstaged diff or else the staged one.
    static QString partFingerprint(const FileChanges& file, DiffPart part);
    // Only sets the field (a real change marks the changes as not current), as a change of worktree
    // or scope does.
    void assignRoundView(const RoundView& view);
    // The revision the review part compares against; "HEAD" when nothing better is known.
    QCoro::Task<QString> baseRevision();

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
    // Deletes the local branches one after another, each pinned to its tip; the first failure ends
    // it and is thrown.
    QCoro::Task<> deleteEachBranch(Repository repository, QList<PinnedBranch> branches, bool force);
    // Once no conflict is left, the notice that says what comes next.
    void conflictsResolvedNotice();

    // --- record file ---
    // For the program's end, once the pools are drained and no event loop is left to finish a save:
    // writes the record here when a change of it may not have reached the file.
    void finishSavingRecord();
    // Shows what a file the program keeps was set aside as, after any error already shown, so each
    // is said once; the texts name the copies.
    void tellSetAside(const QStringList& messages);
    static QString recordUnreadableText(const QString& copy);
    static QString recordReplacedText(const QString& copy);

    // --- ReviewOperations ---
    void setIgnoresWhitespace(bool ignores) override;
    QCoro::Task<> setScope(DiffScope scope) override;
    QCoro::Task<> stageAll() override;
    QCoro::Task<> unstageAll() override;
    QCoro::Task<> stage(FileChanges file, std::optional<QSet<LineRef>> lines) override;
    QCoro::Task<> unstage(FileChanges file, std::optional<QSet<LineRef>> lines) override;
    QCoro::Task<> stageOrUnstageSelectedLines() override;
    QCoro::Task<> stageHunkEdit(QString path, int hunk, QString text) override;
    void editHunk(const FileChanges& file, int hunk) override;
    void selectLine(const LineRef& line, const QString& path, DiffPart part, bool extend,
                    const FileDiff& diff) override;
    void selectOnly(const QString& path, DiffPart part, const QSet<LineRef>& lines) override;
    QCoro::Task<> discard(FileChanges file, std::optional<QSet<LineRef>> lines) override;
    QCoro::Task<> undoDiscard(DiscardRecord record) override;
    void forgetDiscards() override;
    QCoro::Task<bool> commit() override;
    QCoro::Task<> commitAndPush() override;
    QCoro::Task<> loadAmendMessage() override;
    QCoro::Task<> undoLastCommit() override;
    QCoro::Task<> recordRound() override;
    QCoro::Task<> agentFinished(std::optional<QString> worktree) override;
    QCoro::Task<> setRoundView(RoundView view) override;
    QCoro::Task<> openReview() override;
    QCoro::Task<> clearRounds() override;
    QCoro::Task<> setBaseBranch(QString name) override;
    void showFileHistory(const QString& path, HistoryFileTab tab, std::optional<int> line) override;
    void compare(DiffScope scope) override;
    QCoro::Task<> reviewSinceCommit(Commit commit) override;
    void askToClearRounds() override;
    QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<QByteArray>>>
    loadImageVersions(QString path) override;
    void setViewed(const QList<FileChanges>& files, bool viewed) override;
    void markViewedAndFocusNext() override;
    QCoro::Task<> discardSelectedLines() override;
    void findInDiff() override;
    void focusAdjacentMatch(int step) override;
    void focusAdjacentFile(int step) override;
    void focusAdjacentHunk(int step) override;
    void focusAdjacentNote(int step) override;
    void openFocusedFileInEditor() override;
    QCoro::Task<> openInEditor(QUrl file, std::optional<int> line) override;
    QCoro::Task<bool> stageFocusedHunk() override;
    bool addNoteOnFocusedHunk() override;
    void beginNote(const FileDiff& diff, int hunk, int line) override;
    void saveDraftNote() override;
    void editNote(const QUuid& id, const QString& body) override;
    void setNoteStatus(const QUuid& id, ReviewNote::Status status) override;
    void resolveNotes(const QList<ReviewNote>& notes) override;
    void deleteNotes(const QList<ReviewNote>& notes) override;
    void undoResolve() override;
    void sendRequest(const QString& text, const SessionAccess::Session* source = nullptr,
                     SessionAccess::Session* target = nullptr) override;
    void sendNotes(const QList<ReviewNote>& notes, SessionAccess::Session* target = nullptr) override;
    void sendOpenNotes() override;
    void sendSelectionToAgent() override;
    void mentionInAgent(const QString& path) override;
    void newSession() override;
    QCoro::Task<> restoreConflict(QString path) override;
    QCoro::Task<> markResolved(QString path) override;
    QCoro::Task<> takeConflictSide(ConflictSide side, QString path, ConflictedFile::Kind kind) override;
    QCoro::Task<> saveMergedText(int hunk, QString path, ConflictChoice choice) override;

    // --- BranchOperations ---
    QCoro::Task<> popStash() override;
    QCoro::Task<> showStashCollision() override;
    QCoro::Task<> reloadBranches() override;
    QCoro::Task<> pushBranch(QString branch, QString remote) override;
    QCoro::Task<> openPullRequestPage() override;
    void copyBranchName(const QString& name) override;
    QCoro::Task<> pushTag(QString tag) override;
    QCoro::Task<> switchBranch(QString name, bool stash) override;
    QCoro::Task<bool> createBranch(QString name, QString start, NewBranchPlace place) override;
    QCoro::Task<bool> checkOutBranch(BranchRef ref, NewBranchPlace place) override;
    QCoro::Task<bool> renameBranch(QString oldName, QString newName) override;
    QCoro::Task<bool> deleteBranches(QList<PinnedBranch> branches, bool force) override;
    QCoro::Task<std::optional<MergePreview>> branchCommits(QString branch) override;
    QCoro::Task<> merge(QString branch, MergeStyle style) override;
    void askAgentToMerge(const QString& branch, const std::optional<QStringList>& conflicts) override;
    QCoro::Task<> deleteRemoteBranch(BranchRef ref) override;
    QCoro::Task<bool> createTag(QString name, QString target, QString message, bool push) override;
    QCoro::Task<> deleteTag(QString name, bool alsoOnOrigin, QString shownCommit) override;
    QCoro::Task<> fetch() override;
    QCoro::Task<std::optional<QString>> pull() override;
    QCoro::Task<> push() override;
    QCoro::Task<> rebase(QString base) override;
    QCoro::Task<std::optional<RebasePreview>> rebasePreview(QString base) override;
    void askAgentToRebase(const QString& base, const std::optional<QStringList>& conflicts) override;
    QCoro::Task<> forcePush() override;
    QCoro::Task<std::optional<IncomingCommits>> incomingCommits() override;
    QCoro::Task<QList<Remote>> loadRemotes() override;
    QCoro::Task<bool> addRemote(QString name, QString url) override;
    QCoro::Task<bool> editRemote(Remote remote, QString name, QString url) override;
    QCoro::Task<> removeRemote(QString name) override;
    QCoro::Task<> fetchRemote(QString name) override;
    QCoro::Task<> stash(QString message, QList<FileChanges> files) override;
    QCoro::Task<> applyStash(Stash entry, bool pop) override;
    QCoro::Task<> dropStash(Stash entry) override;
    QCoro::Task<> branchFromStash(QString name, Stash entry) override;

    // --- WorktreeOperations ---
    QCoro::Task<> selectWorktree(QString path) override;
    QCoro::Task<> openWorktree(QString path) override;
    QCoro::Task<bool> createWorktree(QString branch, QString path, std::optional<QString> base) override;
    QCoro::Task<bool> createWorktreeForBranch(QString branch) override;
    void startAgent(SessionKind kind, const QString& task) override;
    QCoro::Task<QStringList> uncommittedPaths(QString worktree) override;
    QCoro::Task<QStringList> autostashPaths(QString worktree) override;
    QCoro::Task<RemovalCheck> checkRemoval(Worktree worktree) override;
    QCoro::Task<> removeWorktree(Worktree worktree, bool deleteBranch) override;

    // --- HistoryOperations ---
    QCoro::Task<std::optional<CommitOperationPreview>>
    commitOperationPreview(CommitOperation operation, CommitSelection selection) override;
    QCoro::Task<> runCommitOperation(CommitOperation operation, CommitSelection selection, bool commit,
                                     bool combine) override;
    void askAgentToApplyCommits(CommitOperation operation, const CommitSelection& selection,
                                const std::optional<QStringList>& conflicts) override;
    QCoro::Task<> pullLFS() override;
    QCoro::Task<> checkOutCommit(Commit commit) override;
    void copyCommitID(const Commit& commit) override;
    QCoro::Task<> openCommitPage(Commit commit) override;
    QCoro::Task<> startBisect(Commit commit) override;
    QCoro::Task<> interactiveRebase(QString base, QList<RebaseStep> steps, int commitCount) override;
    QCoro::Task<std::optional<QList<Commit>>> interactiveRebaseCommits(Commit base) override;
    QCoro::Task<QList<ReflogEntry>> reflogEntries() override;
    QCoro::Task<std::optional<Commit>> reflogCommit(QString hash) override;
    QCoro::Task<> continueRebase() override;
    QCoro::Task<> skipRebaseCommit() override;
    QCoro::Task<> showRebaseStop() override;
    QCoro::Task<> abortOperation() override;
    QCoro::Task<> abortMerge() override;
    QCoro::Task<> abortCommitOperation(CommitOperation operation) override;
    QCoro::Task<std::optional<ResetPreview>> resetPreview(Commit commit) override;
    QCoro::Task<> reset(Commit commit, ResetMode mode, std::optional<ResetPreview> shown) override;
    QCoro::Task<> markBisect(BisectVerdict verdict) override;
    QCoro::Task<> stopBisect() override;
    QCoro::Task<> updateSubmodules() override;
    QCoro::Task<> applyPatchFile(QUrl file) override;
    QCoro::Task<> ignore(QString pattern) override;
    QCoro::Task<> applyPatch() override;
    QCoro::Task<> savePatch(CommitSelection selection) override;
    void setFileChooser(std::shared_ptr<FileChooser> chooser) override;

  Q_SIGNALS:
    void watcherChanged();
    void refreshLoopChanged();
    void refreshRequestedChanged();

  private:
    class RefreshLoopEnd;

    struct Snapshot;

    // One snapshot load of the selected worktree; only the refresh loop runs it. Everything it reads
    // is assigned at once, so no observer meets half of one load and half of the last.
    QCoro::Task<> load();
    QCoro::Task<> runRefreshLoop();
    void setRefreshRequested(bool requested);
    // The selected worktree as the history reads it.
    Repository historyRepository() const;
    // Reads all a load shows that does not follow from the changes, beside their read; blocking, for
    // the git pool. The commits ahead are read only with a base.
    static Snapshot readFacts(const Repository& repository, const QString& root,
                              std::optional<QString> commitsBase);
    // The facts with the changes and what follows from them; blocking, for the git pool.
    static Snapshot readSnapshot(const Repository& repository, QList<FileChanges> changes, Snapshot facts);
    // Assigns the snapshot's fields, then tells the observers of those that changed.
    void publish(Snapshot snapshot);
    // Shows the changes' names before their lines are read; the snapshot's publish follows.
    void publishNames(QList<FileChanges> names);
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
    // The two recorded discards: the record is kept only once git has succeeded. Throw.
    QCoro::Task<> discardLines(Repository repository, FileChanges file, std::optional<QSet<LineRef>> lines);
    QCoro::Task<> discardWholeFile(Repository repository, FileChanges file);
    // Puts the record back in the repository's worktree; throws, and the record goes only when that
    // worked.
    QCoro::Task<> restoreDiscard(Repository repository, DiscardRecord record);
    // Appends the discard to the record, makes it the last one and saves.
    void keepDiscard(const DiscardRecord& record);
    // Tells observers of the record, which was changed in place, and saves it.
    void saveRecord();
    // The same for a change of one note, which the observers are told.
    void saveNoteChange(NoteChange change);
    // Saves the record, whose observers were told.
    void queueRecordWrite();
    // The notes of a dropped request that are still requested go back to Open.
    void reopenNotes(const QList<QUuid>& ids);
    // Writes the record on the pool until the file has the latest; a failure becomes the error and is
    // tried again at the next change.
    QCoro::Task<> writeRecord();
    // Takes in the record read on the pool since the model was made, unless a save joined it already.
    QCoro::Task<> takeInFirstRecord();
    // Takes in what another instance wrote to the record's file since this one last read or wrote it.
    QCoro::Task<> takeInRecord();
    // What the file holds after a save or a read: the base of the next save, and the record shown
    // when the file added to it. A record changed meanwhile (after change number `change`) is left as
    // it is, and its next save joins it from `held`, what this instance held when it wrote.
    void adoptRecord(const ReviewRecord& held, quint64 change, const ReviewRecord& onDisk,
                     const std::optional<ReviewRecord>& joined, bool wrote);
    // Each copy of the record the store made, said in the text made for it.
    void tellSetAside(const QStringList& copies, QString (*text)(const QString& copy));
    // Records a round of the worktree (absent: the selected one) unless its working state equals the
    // last round's. A failure sets the error and gives no round. Recordings of one worktree run one
    // at a time, so two never compete for a number.
    QCoro::Task<std::optional<Round>> recordRoundSnapshot(QString label, std::optional<QString> worktree,
                                                          bool unread);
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
    // The status's texts, which only the model writes.
    void setOperation(const std::optional<QString>& label);
    void setErrorMessage(const std::optional<QString>& message);
    void setLoadError(const std::optional<QString>& message);
    void setNotice(const std::optional<QString>& notice);
    // The editor's fallback: says which command failed and that the default app opened the file.
    void reportEditorFallback(const QString& command, bool notFound);
    // The hunk's lines from three before to three after the line, each behind its diff mark.
    static QString noteExcerpt(const DiffHunk& hunk, int line);
    // Whether a session runs in exactly that worktree.
    bool runsSessionIn(const QString& worktreePath) const;
    // Stops and drops the worktree's sessions.
    void dropWorktreeSessions(const QString& worktreePath);

    const WatcherFactory m_watcherFactory;
    Watcher m_watcher{nullptr, [](void*) {}};
    bool m_refreshRequested = false;
    // Refresh loops are numbered; callers wait here for the end of the loop they joined.
    quint64 m_refreshLoopsStarted = 0;
    QList<std::coroutine_handle<>> m_refreshWaiters;
    bool m_loadedOnce = false; // a load has started
    // Each worktree loaded, held by identity: a folder moved while open can say where it went.
    QHash<QString, FolderAnchor> m_anchors;
    // What the last load made of the untracked files, shared with the load running on the pool.
    std::shared_ptr<UntrackedReads> m_untrackedReads;
    // Recordings of rounds take turns per worktree path.
    TurnQueue m_roundTurns{this};
    std::shared_ptr<FileChooser> m_fileChooser; // none: the desktop's dialogs
    // Names read before the first load, until it takes them.
    std::optional<ChangedNamesAhead> m_namesAhead;
    // The first record and its notes' line counts, until start() takes them in.
    std::optional<QFuture<std::pair<ReviewRecord, NoteLineCounts>>> m_recordRead;
    // The first record, taken in before the first load, is told with what that load publishes, so
    // that views build once for both.
    bool m_recordUntold = false;
    bool m_recordUnsaved = false;
    bool m_savingRecord = false;
    // The record as the file held it when this instance last read or wrote it, and the number of
    // changes made to the review's record: what the next save joins with another instance's writes.
    ReviewRecord m_recordBase;
    quint64 m_recordChanges = 0;
    std::optional<QString> m_saveError;
    // The highlighting pass started last.
    quint64 m_syntaxGeneration = 0;
};

} // namespace corvask
