#pragma once

#include "app/model/session_access.h"
#include "kit/git/repository.h"
#include "kit/review/review_note.h"
#include "kit/review/round.h"
#include "kit/syntax/syntax_token.h"

#include <QHash>
#include <QList>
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
class BranchState;
class FileChanges;
class HistoryModel;
class HistoryState;
class HistoryOperations;
class OperationStatus;
class ReviewOperations;
class ReviewStore;
class RoundView;
class WindowPresentation;
class WorktreeOperations;
class WorktreeState;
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
    // The selected worktree's scope in the record; uncommitted when it has none.
    DiffScope scope() const;
    // The selected worktree's base branch in the record, else the default base.
    std::optional<QString> base() const;
    // The selected worktree's records, newest first.
    QList<DiscardRecord> discards() const;
    // Whether a session of the selected worktree (shared ones included) has a busy agent.
    bool isAgentWorking() const;
    // The selected worktree's notes, in record order.
    QList<ReviewNote> worktreeNotes() const;
    // Requested or verifying notes whose line stands in the staged diff as the note saw it.
    QList<ReviewNote> notesInStagedChanges() const;
    bool isNoteInStagedChanges(const ReviewNote& note) const;
    // The selected worktree's rounds, oldest first.
    QList<Round> rounds() const;
    // The branch scope and a review since a round or commit show each file as one review part.
    bool showsReviewPart() const;
    // The file's parts as the diff shows them, empty ones left out.
    QList<DiffSection> sections(const FileChanges& file) const;
    // The same for a view that shows the review part or not, on any thread.
    static QList<DiffSection> sections(const FileChanges& file, bool showsReviewPart);
    // None until the file part is highlighted.
    std::optional<LineTokens> lineSyntax(const QString& path, DiffPart part, const DiffLine& line) const;
    // Viewed while the stored mark equals the file's fingerprint; a changed file's mark lapses.
    bool isViewed(const FileChanges& file) const;
    bool changedSinceViewed(const FileChanges& file) const;
    // A path no longer among the changes counts as viewed.
    bool isViewedPath(const QString& path) const;
    qsizetype selectedLineCount() const;
    // Only selections in unstaged parts can be discarded.
    bool hasSelectedLines() const;
    // Changed paths with a diff line holding the query, case-insensitively; paths and hunk headers
    // are not searched.
    QStringList diffMatches() const;
    // The selected worktree's notes on the file, every status.
    QList<ReviewNote> notesOnFile(const QString& path) const;
    // Notes are outdated only against the whole current diff of the worktree.
    NoteGroups noteGroups() const;
    // Whether noteGroups() holds an open note, without gathering them.
    bool hasOpenNotes() const;
    // Counts leave resolved notes out.
    qsizetype fileNoteCount(const QString& path) const;
    // fileNoteCount() of every file with notes, counted in one pass for a list of many files.
    QHash<QString, qsizetype> fileNoteCounts() const;
    qsizetype worktreeNoteCount(const QString& worktree) const;
    // The repository's sessions, made once by the factory the model was given; none without one.
    SessionAccess* sessions() const;
    // The selection of the worktree's active running session, unless it is only white space.
    std::optional<QString> terminalSelection() const;
    // The worktree's sessions that take requests, its agent session first.
    QList<SessionAccess::Session*> requestTargets() const;
    // The first session of the repository, any worktree, that waits for a permission answer.
    SessionAccess::Session* sessionAwaitingPermission() const;
    // The most urgent state of the worktree's own agents: waiting over busy; none when they are idle,
    // unknown or absent.
    std::optional<AgentState> worktreeAgentState(const QString& worktree) const;

    const QUrl& root() const;
    // The model's running refresh loop, by its number; absent while no load is wanted (the model
    // tells its change).
    std::optional<quint64> refreshLoop() const { return m_refreshLoop; }
    // Tells observers on every assignment.
    const ReviewRecord& record() const;
    void setRecord(const ReviewRecord& record);
    const RoundView& roundView() const;
    // The running operation's label, the last error and the last notice.
    OperationStatus& status() const;
    // The branch and its upstream, the branches, remotes, tags and stash.
    BranchState& branchState() const;
    // The history's stand: commits, a stopped operation and its conflicts, a bisect.
    HistoryState& historyState() const;
    // The worktrees, the one shown and its changes.
    WorktreeState& worktreeState() const;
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
    // Tells observers on every assignment.
    const QHash<PartKey, DiffSyntax>& syntax() const;
    void setSyntax(const QHash<PartKey, DiffSyntax>& syntax);
    // Highlighted file versions kept between loads. Not observed.
    QHash<QString, FileSyntax>& syntaxCache() const;
    // File versions the highlighting has parsed so far. Not observed.
    quint64 syntaxParseCount() const;
    // The preference "ignoresWhitespace", followed by every model.
    bool ignoresWhitespace() const;
    // Tells observers on every assignment.
    const std::optional<HunkEdit>& hunkEdit() const;
    void setHunkEdit(const std::optional<HunkEdit>& edit);

  Q_SIGNALS:
    void recordChanged();
    // The file holds the record as it was at the last change, or the save failed and says so.
    void recordSaved();
    void roundViewChanged();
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
    void syntaxChanged();
    void ignoresWhitespaceChanged();
    void hunkEditChanged();

  protected:
    struct State;
    std::unique_ptr<State> d;

  private:
    friend class RepositoryModel;
    RepositoryState(const QUrl& root, QObject* parent);

    // The model's own, which the windows read; its constructor makes the children.
    const QUrl m_root;
    HistoryModel* m_history = nullptr;
    WindowPresentation* m_presentation = nullptr;
    OperationStatus* m_status = nullptr;
    std::optional<quint64> m_refreshLoop;
};

} // namespace corvask
