#pragma once

#include "app/model/watcher_factory.h"
#include "kit/git/repository.h"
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

class QWidget;

namespace corvask {

class FileChanges;
struct FileDiff;
struct ReviewNote;
class HistoryModel;
class PendingOperation;
class ReviewStore;
class RoundView;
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
struct PartKey;
struct RebaseProgress;
struct ResolvedNotes;
struct ReviewRecord;
struct Worktree;
enum class DiffPart : quint8;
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

    // The registry passes the real file watcher's factory; the model watches nothing before start.
    // The session store and its agent-finished handler come with the review rounds.
    RepositoryModel(const QUrl& root, WatcherFactory watcherFactory, QObject* parent = nullptr);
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

    // --- review surface ---
    // Files are shown as one read-only review part: the branch scope, or a round view other than all.
    bool showsReviewPart() const;
    // The parts of a file as the diff shows them: one review part (the unstaged diff, else the staged
    // one), or the staged then the unstaged part; a part without a diff left out.
    QList<DiffSection> sections(const FileChanges& file) const;
    // The record holds the file's current fingerprint as its viewed mark in the selected worktree.
    bool isViewed(const FileChanges& file) const;
    // The syntax tokens of one diff line; absent while the part is not highlighted or the text differs.
    std::optional<LineTokens> lineSyntax(const QString& path, DiffPart part, const DiffLine& line) const;
    // Starts a draft note at the line of the diff, replacing any earlier draft; a position outside the
    // diff does nothing.
    void beginNote(const FileDiff& diff, int hunk, int line);

    // --- operations ---
    // The frame of every user operation that runs git: the label while it runs, the call on the git
    // pool against the selected worktree (whitespace never ignored), a refresh on success and failure
    // alike, then the failure text, the label cleared; true on success, when the caller sets its
    // notice. Failures never escape.
    QCoro::Task<bool> runOperation(QString label, std::function<void(const Repository&)> call);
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
    // Whether an agent session of the selected worktree is busy; false until sessions exist.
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
    // Marks the notes a commit settled; the review notes fill this in.
    void resolveNotes(const QList<ReviewNote>& notes);

    // --- stash ---
    // Pops the newest entry; a collision shows the conflicts instead of git's text.
    QCoro::Task<> popStash();
    // After a failed apply or pop: the uncommitted changes, and the conflicts when there are any.
    QCoro::Task<> showStashCollision();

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
    // A real change also marks the changes as not current. The review rounds make this the operation
    // that also marks rounds read and refreshes.
    void setRoundView(const RoundView& view);
    bool hasLoaded() const;
    void setHasLoaded(bool loaded);
    const std::optional<QString>& pendingWorktree() const;
    void setPendingWorktree(const std::optional<QString>& path);
    bool changesAreCurrent() const;
    void setChangesAreCurrent(bool current);
    const std::optional<QString>& operation() const;
    void setOperation(const std::optional<QString>& label);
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
    bool hidesTerminal() const;
    void setHidesTerminal(bool hides);
    // Kept by the window's width keeper. Not observed.
    std::optional<double> terminalWidth() const;
    void setTerminalWidth(std::optional<double> width);
    std::optional<double> sidebarWidth() const;
    void setSidebarWidth(std::optional<double> width);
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
    const std::optional<QString>& scrollTarget() const;
    void setScrollTarget(const std::optional<QString>& target);
    const std::optional<QString>& focusedFile() const;
    void setFocusedFile(const std::optional<QString>& path);
    const std::optional<QUuid>& focusedNote() const;
    void setFocusedNote(const std::optional<QUuid>& id);
    const std::optional<HunkStop>& hunkTarget() const;
    void setHunkTarget(const std::optional<HunkStop>& stop);
    bool isFindingInDiff() const;
    void setIsFindingInDiff(bool finding);
    bool showsPalette() const;
    void setShowsPalette(bool shows);
    bool confirmsClearRounds() const;
    void setConfirmsClearRounds(bool confirms);
    const QSet<QString>& collapsedFiles() const;
    void setCollapsedFiles(const QSet<QString>& paths);
    const QString& diffQuery() const;
    void setDiffQuery(const QString& query);
    const std::optional<HunkStop>& focusedHunk() const;
    void setFocusedHunk(const std::optional<HunkStop>& stop);
    HistoryModel* history() const;
    bool showsHistory() const;
    void setShowsHistory(bool shows);
    // Whether review was on when the history was opened. Not observed.
    bool historyOpenedOverReview() const;
    void setHistoryOpenedOverReview(bool overReview);
    // A window that shows this model, to bring to the front. Not observed.
    QWidget* window() const;
    void setWindow(QWidget* window);
    ReviewStore& store() const;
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
    // Also stored as the user default "ignoresWhitespace"; every assignment asks for a refresh.
    bool ignoresWhitespace() const;
    void setIgnoresWhitespace(bool ignores);
    // Tells observers on every assignment.
    const std::optional<HunkEdit>& hunkEdit() const;
    void setHunkEdit(const std::optional<HunkEdit>& edit);
    bool asksToStash() const;
    void setAsksToStash(bool asks);
    const std::optional<QSet<QString>>& remoteTags() const;
    void setRemoteTags(const std::optional<QSet<QString>>& tags);
    bool asksToSync() const;
    void setAsksToSync(bool asks);
    bool asksToForcePush() const;
    void setAsksToForcePush(bool asks);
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
    void roundViewChanged();
    void hasLoadedChanged();
    void pendingWorktreeChanged();
    void changesAreCurrentChanged();
    void operationChanged();
    void errorMessageChanged();
    void noticeChanged();
    void isReviewingChanged();
    void hidesTerminalChanged();
    void lastDiscardChanged();
    void lastResolvedChanged();
    void selectionChanged();
    void selectionMarksChanged();
    void commitMessageChanged();
    void amendChanged();
    void draftNoteChanged();
    void scrollTargetChanged();
    void focusedFileChanged();
    void focusedNoteChanged();
    void hunkTargetChanged();
    void isFindingInDiffChanged();
    void showsPaletteChanged();
    void confirmsClearRoundsChanged();
    void collapsedFilesChanged();
    void diffQueryChanged();
    void focusedHunkChanged();
    void showsHistoryChanged();
    void watcherChanged();
    void refreshLoopChanged();
    void refreshRequestedChanged();
    void syntaxChanged();
    void ignoresWhitespaceChanged();
    void hunkEditChanged();
    void asksToStashChanged();
    void remoteTagsChanged();
    void asksToSyncChanged();
    void asksToForcePushChanged();
    void rebaseProgressChanged();

  private:
    struct State;
    class RefreshLoopEnd;

    // One snapshot load of the selected worktree; only the refresh loop runs it.
    QCoro::Task<> load();
    QCoro::Task<> runRefreshLoop();
    QCoro::Task<> loadConflicts(QList<FileChanges> changes, Repository repository);
    // Restarts the syntax highlighting of the changes; the highlighting task itself comes with the
    // syntax highlighting of diffs.
    void highlightSyntax(const QList<FileChanges>& changes);
    // The start of the operation frame in any worktree: the label, the steps, then the refresh. Gives
    // the failure text and leaves the label and the error to the caller.
    QCoro::Task<std::optional<QString>> runLabelled(QString label, QString worktree,
                                                    std::function<QCoro::Task<>(Repository)> steps);
    // One kit call on the git pool; resumes only while the model lives.
    QCoro::Task<> callOnPool(Repository repository, std::function<void(const Repository&)> call);
    // Removes the part's selected lines.
    void dropSelection(const PartKey& key);
    // Appends the discard to the record, makes it the last one and saves.
    void keepDiscard(const DiscardRecord& record);
    // Tells observers of the record, which was changed in place, and saves it.
    void saveRecord();
    std::optional<QString> headOf(const QString& worktreePath) const;

    std::unique_ptr<State> d;
};

} // namespace corvask
