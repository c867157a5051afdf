#pragma once

#include "app/model/history_file_tab.h"
#include "app/model/session_access.h"
#include "kit/git/repository.h"
#include "kit/review/review_note.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <utility>

namespace corvask {

class RepositoryState;
class FileChanges;
class RoundView;
struct DiffLine;
struct DiffSection;
struct DiscardRecord;
struct FileDiff;
struct LineRef;
struct NoteGroups;
enum class ConflictChoice : quint8;
enum class DiffPart : quint8;
enum class DiffScope;

// What the review does with a repository's changes: staging, discarding and committing them, the
// review's rounds, modes and marks, its navigation, notes and requests to agents, and conflicts.
// RepositoryModel implements it; views reach it through ReviewOperations::of(state).
class ReviewOperations {
  public:
    // The repository's, from the state a view holds.
    static ReviewOperations& of(RepositoryState& state);
    static const ReviewOperations& of(const RepositoryState& state);

    virtual ~ReviewOperations() = default;

    // Sets the preference "ignoresWhitespace", which every model follows; the same value still
    // refreshes.
    virtual void setIgnoresWhitespace(bool ignores) = 0;

    // --- scope and review base ---
    // Stores the scope for the selected worktree (saved), shows the whole diff again, clears the line
    // selection and the notice, and refreshes; all of it even when the scope is the same.
    virtual QCoro::Task<> setScope(DiffScope scope) = 0;

    // --- staging ---
    // Each runs as its own labelled operation; none sets a notice unless said.
    virtual QCoro::Task<> stageAll() = 0;
    virtual QCoro::Task<> unstageAll() = 0;
    // Absent lines mean the whole file. The part's selection (unstaged for staging, staged for
    // unstaging) goes when the operation ends, whether it succeeded or not.
    virtual QCoro::Task<> stage(FileChanges file, std::optional<QSet<LineRef>> lines) = 0;
    virtual QCoro::Task<> unstage(FileChanges file, std::optional<QSet<LineRef>> lines) = 0;
    // Works through every file with selected lines, as they were when it began: selected staged
    // lines are unstaged, and the same file's unstaged selection is then dropped, not staged.
    virtual QCoro::Task<> stageOrUnstageSelectedLines() = 0;
    // Stages the text in place of the hunk's old side, refusing a hunk that changed since the edit
    // began. Nothing happens when no changed file has the path.
    virtual QCoro::Task<> stageHunkEdit(QString path, int hunk, QString text) = 0;
    // Starts editing a hunk of the file's unstaged diff; an index out of range does nothing.
    virtual void editHunk(const FileChanges& file, int hunk) = 0;
    // Toggles the line in the part's selection, or with `extend` adds the changed lines from the last
    // selected line to it. The part's mark is taken again, even when its selection is now empty.
    virtual void selectLine(const LineRef& line, const QString& path, DiffPart part, bool extend,
                            const FileDiff& diff) = 0;
    // Makes the lines the whole selection (none clears it), as the keyboard's current line does.
    virtual void selectOnly(const QString& path, DiffPart part, const QSet<LineRef>& lines) = 0;

    // --- discard ---
    // Refused while an agent works in the worktree. An untracked file goes to the Trash whole, never
    // line by line; a tracked file's discard is recorded so that it can be undone.
    virtual QCoro::Task<> discard(FileChanges file, std::optional<QSet<LineRef>> lines) = 0;
    // Puts the record back in its own worktree, whichever is selected; the record goes only when that
    // worked.
    virtual QCoro::Task<> undoDiscard(DiscardRecord record) = 0;
    // Removes the selected worktree's records.
    virtual void forgetDiscards() = 0;

    // --- commit ---
    // Commits the trimmed message (amending when asked); false when nothing was committed.
    virtual QCoro::Task<bool> commit() = 0;
    // Commits, then pushes the branch; never while amending.
    virtual QCoro::Task<> commitAndPush() = 0;
    // Fills an empty box with the last commit's message while amending. Silent.
    virtual QCoro::Task<> loadAmendMessage() = 0;
    // Takes the last commit back, its changes staged; an empty box gets its message.
    virtual QCoro::Task<> undoLastCommit() = 0;

    // --- review rounds ---
    // The user's Record Round: read at once, unless an agent's round is still unread.
    virtual QCoro::Task<> recordRound() = 0;
    // An unread round for the session's worktree, or for every worktree when it was shared; then a
    // refresh, and the review opened when the user asked for that.
    virtual QCoro::Task<> agentFinished(std::optional<QString> worktree) = 0;
    // Shows the review since a round, a commit or whole; always marks the arrival read, clears the
    // line selection and refreshes, even for the view already shown.
    virtual QCoro::Task<> setRoundView(RoundView view) = 0;
    // Opens the review, showing what changed since the last read round when a round has arrived.
    virtual QCoro::Task<> openReview() = 0;
    // Deletes the selected worktree's round refs, then its rounds in the record.
    virtual QCoro::Task<> clearRounds() = 0;
    virtual QCoro::Task<> setBaseBranch(QString name) = 0;

    // --- review modes and sections ---
    // Opens the history on one file: loads the history, then shows the file.
    virtual void showFileHistory(const QString& path, HistoryFileTab tab, std::optional<int> line) = 0;
    // Opens the review without the history and sets the scope.
    virtual void compare(DiffScope scope) = 0;
    virtual QCoro::Task<> reviewSinceCommit(Commit commit) = 0;
    // Asks in the review header before clearing; nothing without rounds.
    virtual void askToClearRounds() = 0;
    // The old side at the review's base, the new side from the index (staged scope, whole diff) or the
    // worktree; either may be absent. Never fails.
    virtual QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<QByteArray>>>
    loadImageVersions(QString path) = 0;

    // --- viewed marks, selection and find ---
    // Marks or unmarks the files in the selected worktree; saves once, also for no files.
    virtual void setViewed(const QList<FileChanges>& files, bool viewed) = 0;
    virtual void markViewedAndFocusNext() = 0;
    // Discards the unstaged selection as it was at the call, each file as its own operation.
    virtual QCoro::Task<> discardSelectedLines() = 0;
    virtual void findInDiff() = 0;
    // Focuses the next or previous matching file, wrapping around.
    virtual void focusAdjacentMatch(int step) = 0;

    // --- review navigation ---
    // Turns review on and moves the focus through the changed files, clamped at the ends.
    virtual void focusAdjacentFile(int step) = 0;
    // Moves over the hunks of files that are not viewed, collapsed, generated or unreadable; without
    // any such hunk nothing changes, review mode included.
    virtual void focusAdjacentHunk(int step) = 0;
    // Moves over the open notes.
    virtual void focusAdjacentNote(int step) = 0;
    // Opens the focused file in the chosen editor at its first added line.
    virtual void openFocusedFileInEditor() = 0;
    // Opens a file of the worktree in the chosen editor at the line, once the login shell's
    // environment is there: the window never waits for its capture. A failed command is said in the
    // notice, with the default app opening the file instead.
    virtual QCoro::Task<> openInEditor(QUrl file, std::optional<int> line) = 0;
    // Stages (or unstages, in the staged part) the focused hunk; false when there is no hunk of the
    // file's own to stage. A hunk that is gone since it was shown is said in the error message.
    virtual QCoro::Task<bool> stageFocusedHunk() = 0;
    // Starts a note on the focused hunk's first changed line; false when there is none.
    virtual bool addNoteOnFocusedHunk() = 0;

    // --- notes ---
    // Starts a draft at a line of a hunk of the diff; a position outside the diff does nothing.
    virtual void beginNote(const FileDiff& diff, int hunk, int line) = 0;
    // Saves the draft unless its body is only white space; the body is kept as typed.
    virtual void saveDraftNote() = 0;
    // Unknown ids change nothing.
    virtual void editNote(const QUuid& id, const QString& body) = 0;
    virtual void setNoteStatus(const QUuid& id, ReviewNote::Status status) = 0;
    // Takes the notes out of the record, keeping their places for an undo.
    virtual void resolveNotes(const QList<ReviewNote>& notes) = 0;
    // Matched by id; saves even when nothing was deleted.
    virtual void deleteNotes(const QList<ReviewNote>& notes) = 0;
    // Puts the last resolved notes back at their places, skipping any the record holds again.
    virtual void undoResolve() = 0;

    // --- requests to agents ---
    // Types the text into the target, else the worktree's agent session (leaving out the source),
    // else a new Claude Code session; the notice says whether it was typed or is held, and why.
    virtual void sendRequest(const QString& text, const SessionAccess::Session* source = nullptr,
                             SessionAccess::Session* target = nullptr) = 0;
    // Sends the review request for the notes; the open ones among them become requested.
    virtual void sendNotes(const QList<ReviewNote>& notes, SessionAccess::Session* target = nullptr) = 0;
    virtual void sendOpenNotes() = 0;
    // The selection, fenced, to another agent session than the one it came from.
    virtual void sendSelectionToAgent() = 0;
    // "@path " typed at once into an idle agent, else sent as a request.
    virtual void mentionInAgent(const QString& path) = 0;
    // A new session like the active one, or a shell in the selected worktree.
    virtual void newSession() = 0;

    // --- conflicts ---
    // Each runs as a labelled operation; the side taken or the file marked resolved ends in the
    // notice of what comes next once no conflict is left.
    virtual QCoro::Task<> restoreConflict(QString path) = 0;
    virtual QCoro::Task<> markResolved(QString path) = 0;
    virtual QCoro::Task<> takeConflictSide(ConflictSide side, QString path, ConflictedFile::Kind kind) = 0;
    // Writes the file with one hunk resolved by the choice and the others kept, unstaged. Nothing
    // for a path without a parsed text; a file that changed since it was parsed is not written.
    virtual QCoro::Task<> saveMergedText(int hunk, QString path, ConflictChoice choice) = 0;
};

} // namespace corvask
