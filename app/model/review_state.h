#pragma once

#include "app/model/draft_note.h"
#include "app/model/hunk_edit.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/resolved_notes.h"
#include "app/model/round_view.h"
#include "app/model/session_access.h"
#include "kit/git/diff_syntax.h"
#include "kit/git/file_syntax.h"
#include "kit/git/line_ref.h"
#include "kit/review/discard_record.h"
#include "kit/review/note_change.h"
#include "kit/review/note_line_counts.h"
#include "kit/review/review_note.h"
#include "kit/review/review_record.h"
#include "kit/review/round.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace corvask {

class BranchState;
class ChangesState;
class FileChanges;
class RepositoryState;
class ReviewOperations;
class WorktreeState;
struct DiffSection;
struct NoteGroups;
enum class DiffScope;

// What the review of the selected worktree shows and what the user has chosen in it: the review
// record and the round view, the line selection, the commit box, the draft note, the focused file, hunk and
// note, the hunk being edited, the last discard and resolve. Only the model writes it, except what a setter's
// comment says the user sets. A setter tells observers only when the value changes, except where its
// declaration says so. Main thread only.
class ReviewState : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static ReviewState& of(const RepositoryState& state);

    // What the model does with the review, and the review's mutations.
    ReviewOperations& operations() const { return *m_operations; }

    // Tells observers on every assignment.
    const ReviewRecord& record() const { return m_record; }
    // While recordChanged is told: the one note the change added, edited or removed when it changed
    // nothing else, for views to follow instead of reading the whole record; none for any other change.
    const std::optional<NoteChange>& noteChange() const { return m_noteChange; }
    // Whether a save of the record is on its way to the file (saves are coalesced and written off the
    // main thread). Not observed; recordSaved() tells when the file has caught up.
    bool isSavingRecord() const { return *m_savingRecord; }
    const RoundView& roundView() const { return m_roundView; }
    // Every assignment of false is also told by reviewClosed. The user opens and closes the review.
    bool isReviewing() const { return m_isReviewing; }
    void setIsReviewing(bool reviewing);
    // The user undoes it or lets it go.
    const std::optional<DiscardRecord>& lastDiscard() const { return m_lastDiscard; }
    void setLastDiscard(const std::optional<DiscardRecord>& discard);
    // Tells observers on every assignment. The user undoes it or lets it go.
    const std::optional<ResolvedNotes>& lastResolved() const { return m_lastResolved; }
    void setLastResolved(const std::optional<ResolvedNotes>& notes);
    // The user selects lines.
    const QHash<PartKey, QSet<LineRef>>& selection() const { return m_selection; }
    void setSelection(const QHash<PartKey, QSet<LineRef>>& selection);
    // The fingerprint of each part's diff when its lines were selected.
    const QHash<PartKey, QString>& selectionMarks() const { return m_selectionMarks; }
    // The user types the message and chooses to amend.
    const QString& commitMessage() const { return m_commitMessage; }
    void setCommitMessage(const QString& message);
    bool amend() const { return m_amend; }
    void setAmend(bool amend);
    // The user writes the note.
    const std::optional<DraftNote>& draftNote() const { return m_draftNote; }
    void setDraftNote(const std::optional<DraftNote>& note);
    // The user focuses a file, a hunk or a note.
    const std::optional<QString>& focusedFile() const { return m_focusedFile; }
    void setFocusedFile(const std::optional<QString>& path);
    const std::optional<QUuid>& focusedNote() const { return m_focusedNote; }
    void setFocusedNote(const std::optional<QUuid>& id);
    // The hunk the diff scrolls to next; the diff clears it once there.
    const std::optional<HunkStop>& hunkTarget() const { return m_hunkTarget; }
    void setHunkTarget(const std::optional<HunkStop>& stop);
    const std::optional<HunkStop>& focusedHunk() const { return m_focusedHunk; }
    void setFocusedHunk(const std::optional<HunkStop>& stop);
    // Tells observers on every assignment. The user ends the edit.
    const std::optional<HunkEdit>& hunkEdit() const { return m_hunkEdit; }
    void setHunkEdit(const std::optional<HunkEdit>& edit);
    // The preference "ignoresWhitespace", followed by every model.
    bool ignoresWhitespace() const { return m_ignoresWhitespace; }
    // Tells observers on every assignment.
    const QHash<PartKey, DiffSyntax>& syntax() const { return m_syntax; }
    // Highlighted file versions kept between loads. Not observed.
    const QHash<QString, FileSyntax>& syntaxCache() const { return m_syntaxCache; }
    // File versions the highlighting has parsed so far. Not observed.
    quint64 syntaxParseCount() const { return m_syntaxParseCount; }
    // The first record's notes' preview line counts, counted where it was read. Not observed.
    const NoteLineCounts& noteLineCounts() const { return m_noteLineCounts; }

    // The selected worktree's scope in the record; uncommitted when it has none.
    DiffScope scope() const;
    // The selected worktree's base branch in the record, else the default base.
    std::optional<QString> base() const;
    // The selected worktree's records, newest first.
    QList<DiscardRecord> discards() const;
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
    // Viewed while the stored mark equals the file's fingerprint; a changed file's mark lapses. A file
    // whose lines are not read yet has no fingerprint: it is neither.
    bool isViewed(const FileChanges& file) const;
    bool changedSinceViewed(const FileChanges& file) const;
    // A path no longer among the changes counts as viewed.
    bool isViewedPath(const QString& path) const;
    // Changed paths with a diff line holding the query, case-insensitively; paths and hunk headers
    // are not searched.
    QStringList diffMatches() const;
    // The selected worktree's notes on the file, every status.
    QList<ReviewNote> notesOnFile(const QString& path) const;
    // Notes are outdated only against the whole current diff of the worktree.
    NoteGroups noteGroups() const;
    // Whether noteGroups() holds an open note, without gathering them.
    bool hasOpenNotes() const;
    // noteGroups() after the record's change, from the groups before it; false when they cannot follow
    // it and are to be gathered again.
    bool followNoteGroups(NoteGroups& groups, const NoteChange& change) const;
    // Counts leave resolved notes out.
    qsizetype fileNoteCount(const QString& path) const;
    // fileNoteCount() of every file with notes, counted in one pass for a list of many files.
    QHash<QString, qsizetype> fileNoteCounts() const;
    // fileNoteCounts() after the record's change, from the counts before it.
    void followFileNoteCounts(QHash<QString, qsizetype>& counts, const NoteChange& change) const;
    qsizetype worktreeNoteCount(const QString& worktree) const;
    // Whether a session of the selected worktree (shared ones included) has a busy agent.
    bool isAgentWorking() const;
    // The selection of the worktree's active running session, unless it is only white space.
    std::optional<QString> terminalSelection() const;
    // The worktree's sessions that take requests, its agent session first.
    QList<SessionAccess::Session*> requestTargets() const;
    // The first session of the repository, any worktree, that waits for a permission answer.
    SessionAccess::Session* sessionAwaitingPermission() const;
    // The most urgent state of the worktree's own agents: waiting over busy; none when they are idle,
    // unknown or absent.
    std::optional<AgentState> worktreeAgentState(const QString& worktree) const;
    // None until the file part is highlighted.
    std::optional<LineTokens> lineSyntax(const QString& path, DiffPart part, const DiffLine& line) const;
    qsizetype selectedLineCount() const;
    // Only selections in unstaged parts can be discarded.
    bool hasSelectedLines() const;

  Q_SIGNALS:
    void recordChanged();
    // The file holds the record as it was at the last change, or the save failed and says so.
    void recordSaved();
    void roundViewChanged();
    void isReviewingChanged();
    // Review is not shown, or no longer: the terminal shows again and the history stops its reads.
    void reviewClosed();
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
    void hunkEditChanged();
    void ignoresWhitespaceChanged();
    void syntaxChanged();

  private:
    friend class RepositoryModel;
    // Tests set what the model would.
    friend struct ReviewStateWriter;

    explicit ReviewState(QObject* parent) : QObject(parent) {}

    void setOperations(ReviewOperations* operations) { m_operations = operations; }
    // What the reads take from the rest of the model: the selected worktree, its changes and their
    // fingerprints, the default base, the sessions and the find query; and whether a save runs.
    void setSources(const RepositoryState* repository, const WorktreeState* worktree,
                    const ChangesState* changes, const BranchState* branch, const bool* savingRecord);
    void setRecord(const ReviewRecord& record);
    // The record for the model to change in place; it tells the observers itself, with one of these.
    ReviewRecord& editedRecord() { return m_record; }
    void tellRecordChanged();
    // For a change that was this change of one note and nothing else.
    void tellNoteChange(NoteChange change);
    // Whether the view changed.
    bool setRoundView(const RoundView& view);
    void setSelectionMarks(const QHash<PartKey, QString>& marks);
    void setIgnoresWhitespace(bool ignores);
    void setSyntax(const QHash<PartKey, DiffSyntax>& syntax);
    void setSyntaxCache(QHash<QString, FileSyntax> cache) { m_syntaxCache = std::move(cache); }
    void countSyntaxParse() { ++m_syntaxParseCount; }
    void setNoteLineCounts(NoteLineCounts counts) { m_noteLineCounts = std::move(counts); }
    // For a load that tells its observers once all it changed holds: assign without telling, and say
    // whether the value changed.
    bool assignSelectionQuietly(QHash<PartKey, QSet<LineRef>> selection);
    bool assignSelectionMarksQuietly(QHash<PartKey, QString> marks);

    ReviewOperations* m_operations = nullptr;
    const RepositoryState* m_repository = nullptr;
    const WorktreeState* m_worktree = nullptr;
    const ChangesState* m_changes = nullptr;
    const BranchState* m_branch = nullptr;
    const bool* m_savingRecord = nullptr;
    ReviewRecord m_record;
    std::optional<NoteChange> m_noteChange;
    RoundView m_roundView = RoundView::all();
    bool m_isReviewing = false;
    std::optional<DiscardRecord> m_lastDiscard;
    std::optional<ResolvedNotes> m_lastResolved;
    QHash<PartKey, QSet<LineRef>> m_selection;
    QHash<PartKey, QString> m_selectionMarks;
    QString m_commitMessage;
    bool m_amend = false;
    std::optional<DraftNote> m_draftNote;
    std::optional<QString> m_focusedFile;
    std::optional<QUuid> m_focusedNote;
    std::optional<HunkStop> m_hunkTarget;
    std::optional<HunkStop> m_focusedHunk;
    std::optional<HunkEdit> m_hunkEdit;
    bool m_ignoresWhitespace = false;
    QHash<PartKey, DiffSyntax> m_syntax;
    QHash<QString, FileSyntax> m_syntaxCache;
    quint64 m_syntaxParseCount = 0;
    NoteLineCounts m_noteLineCounts;
};

} // namespace corvask
