/*
 * Builds the table of review commands: opening the review, choosing what to compare, moving
 * between files, hunks and notes, staging lines, folding files, and handling rounds and notes.
 * Small rule builders at the top answer questions several commands share, and two command builders
 * fix the menu so that the table states only what differs. When a command runs, its action calls
 * the model or changes the window presentation, the review state or the preferences; the rules and
 * live titles read that same state back. Each rule or live title names its inputs beside its test,
 * and the two must be kept in step.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/shell/command_registry.h"
#include "app/shell/command_tables.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_changes.h"
#include "kit/review/note_groups.h"
#include "kit/review/notes_markdown.h"
#include "kit/review/review_note.h"
#include "kit/review/review_record.h"

#include <QClipboard>
#include <QGuiApplication>

namespace corvask {

namespace {

using I = ActionId;
using G = ShortcutsGroupId;
using namespace CommandTables;
using Model = RepositoryModel;

// Shared by the moves between files and hunks, by folding and by marking all as viewed: with an
// empty list none of them has a target. A new Rule is returned for each use, so a command can take
// its own by move.
Rule anyChanges() {
    return modelRule(CommandInput::changes,
                     [](const Model& m) { return !ChangesState::of(m).changes().isEmpty(); });
}

// A note is outdated once its file is no longer among the current changes of the whole diff.
Rule anyOpenNotes() {
    // Whether a note is open depends on the diff as well as on the record, hence the long list of
    // inputs. If one were left out, a change to it alone could leave the command in its former
    // state.
    return modelRule(CommandInput::record | CommandInput::worktree | CommandInput::changes |
                         CommandInput::changesAreCurrent | CommandInput::roundView,
                     [](const Model& m) { return ReviewState::of(m).hasOpenNotes(); });
}

// Wider than the rule for open notes: it looks at the note's own status and never at the changes,
// so a note whose file has left the diff still counts. That is why two inputs are enough here.
Rule anyUnsentNotes() {
    return modelRule(CommandInput::record | CommandInput::worktree, [](const Model& m) {
        // Asked at every change of the record: the notes are looked through in place.
        const QList<ReviewNote>& notes = ReviewState::of(m).record().notes;
        // Stops at the first match and is false for a record without notes.
        return std::any_of(notes.begin(), notes.end(), [&m](const ReviewNote& note) {
            // The record can hold notes of other worktrees, so both conditions must hold for the
            // same note. With an open note in worktree A and a resolved one in worktree B, the
            // rule is true while A is selected and false while B is.
            return note.worktree == WorktreeState::of(m).selectedPath() &&
                   note.status == ReviewNote::Status::open;
        });
    });
}

// The marks are kept in the record, against the changes' fingerprints.
Rule anyViewedFile() {
    // Guards the command that marks everything as not viewed.
    return modelRule(
        CommandInput::record | CommandInput::worktree | CommandInput::changes, [](const Model& m) {
            // Walks the current changes and not the stored marks, so a mark left for a file
            // outside the diff does not enable the command. The action passes the same list to
            // setViewed, which means an enabled command has at least one mark to take away.
            return std::any_of(ChangesState::of(m).changes().begin(), ChangesState::of(m).changes().end(),
                               [&m](const FileChanges& file) { return ReviewState::of(m).isViewed(file); });
        });
}

// Puts a command with a chord in the review menu. The group number sorts it within that menu: 0
// holds the refresh, 1 the comparisons, 2 the moves and what acts on the place moved to, 3 the
// selected lines, 4 how the diff is displayed, 5 rounds, the pull request and sending notes.
Command reviewChord(ActionId id, const QString& title, int group, Rule rule, Action action) {
    // Rule and action arrive by value and are moved on, so neither may be used after this call.
    return onChord(id, title, MenuId::review, group, std::move(rule), std::move(action));
}

// The three comparisons differ only in id, title and scope. The scope is captured by value because
// the action runs long after this function has returned. Nothing checks whether the scope is
// already the chosen one: picking it again calls compare again.
Command compare(ActionId id, const QString& title, DiffScope scope) {
    return reviewChord(id, title, 1, always, onModel([scope](Model& m) { m.compare(scope); }));
}

} // namespace

// List position and palette rank are independent: marking as viewed and going on has rank 270, yet
// stands before the next hunk at 250. Position does matter for commands on the same chord.
// Commands that share a row of the shortcuts list repeat its group and number, and here only the
// first of them carries the text, as the three comparisons do at 50. Where a title changes with
// the state, the plain title equals what the live title gives without a model.
QList<Command> CommandTables::review() {
    // Entries that leave this out, from staging a hunk to the end of the list, are not placed in
    // the review menu and rely on their palette rank, or a chord, to be reached.
    const MenuId menu = MenuId::review;
    return {
        {.id = I::toggleReview,
         .title = QStringLiteral("Open Review"),
         .menu = menu,
         .isEnabled = hasModel,
         .run = onModel([](Model& m) { WindowPresentation::of(m)->toggleReview(); }),
         .heard = Heard::byMonitor,
         .paletteTitle = QObject::tr("Open or Close Review"),
         .liveTitle = {[](const Model* m) {
                           // The live title is also asked for without a model, so the pointer is
                           // tested before it is dereferenced. The condition groups before the
                           // question mark, so a missing model reads as a closed review.
                           return m && ReviewState::of(*m).isReviewing() ? QStringLiteral("Close Review")
                                                                         : QStringLiteral("Open Review");
                       },
                       CommandInput::reviewing},
         .paletteRank = 140,
         .shortcut = {G::review, 10, QStringLiteral("Open or close the review")}},
        {.id = I::toggleTerminal,
         .title = QStringLiteral("Hide Terminal"),
         .menu = menu,
         .isEnabled = hasModel,
         .run = onModel([](Model& m) { WindowPresentation::of(m)->toggleTerminal(); }),
         .heard = Heard::byMonitor,
         .paletteTitle = QObject::tr("Hide or Show Terminal"),
         .liveTitle = {[](const Model* m) {
                           // The hidden flag counts only during a review. If it is still set when
                           // the review closes, the title goes back to hiding, which is why
                           // reviewing is listed as an input next to the flag itself.
                           return m && ReviewState::of(*m).isReviewing() &&
                                          WindowPresentation::of(*m)->hidesTerminal()
                                      ? QStringLiteral("Show Terminal")
                                      : QStringLiteral("Hide Terminal");
                       },
                       CommandInput::reviewing | CommandInput::hidesTerminal},
         .paletteRank = 150,
         .shortcut = {G::review, 30, QStringLiteral("Hide or show the terminal while reviewing")}},
        {.id = I::toggleHistory,
         .title = QStringLiteral("Show History"),
         .menu = menu,
         .isEnabled = hasModel,
         .run = onModel([](Model& m) { WindowPresentation::of(m)->toggleHistory(); }),
         .heard = Heard::byMonitor,
         .paletteTitle = QObject::tr("Show or Hide History"),
         .liveTitle = {[](const Model* m) {
                           // Offers to hide the history only when a review is open and the history
                           // is on show. With the review closed the title offers to show it,
                           // whatever the flag says.
                           return m && ReviewState::of(*m).isReviewing() &&
                                          WindowPresentation::of(*m)->showsHistory()
                                      ? QStringLiteral("Hide History")
                                      : QStringLiteral("Show History");
                       },
                       CommandInput::reviewing | CommandInput::showsHistory},
         .paletteRank = 160,
         .shortcut = {G::review, 20, QStringLiteral("Show the history, or go back to what it covered")}},
        inPalette(190, inShortcuts({G::review, 40, QStringLiteral("Refresh")},
                                   reviewChord(I::refresh, QStringLiteral("Refresh"), 0, always,
                                               task(&Model::refresh)))),
        inPalette(
            200,
            inShortcuts({G::review, 50, QStringLiteral("Compare uncommitted, staged, or the whole branch")},
                        compare(I::compareUncommitted, QStringLiteral("Compare Uncommitted Changes"),
                                DiffScope::uncommitted))),
        inPalette(210, inShortcuts({G::review, 50},
                                   compare(I::compareStaged, QStringLiteral("Compare Staged Changes"),
                                           DiffScope::staged))),
        inPalette(220, inShortcuts({G::review, 50},
                                   compare(I::compareBranch, QStringLiteral("Compare Whole Branch"),
                                           DiffScope::branch))),
        inPalette(230, inShortcuts({G::review, 60, QStringLiteral("Next or previous file")},
                                   reviewChord(I::nextFile, QStringLiteral("Next File"), 2, anyChanges(),
                                               onModel([](Model& m) { m.focusAdjacentFile(1); })))),
        inPalette(240,
                  inShortcuts({G::review, 60},
                              reviewChord(I::previousFile, QStringLiteral("Previous File"), 2, anyChanges(),
                                          onModel([](Model& m) { m.focusAdjacentFile(-1); })))),
        inPalette(
            270,
            inShortcuts({G::review, 80, QStringLiteral("Mark the file viewed and go to the next")},
                        reviewChord(I::markViewedAndNext, QStringLiteral("Mark as Viewed and Go to Next"), 2,
                                    anyChanges(), onModel([](Model& m) { m.markViewedAndFocusNext(); })))),
        inPalette(250, inShortcuts({G::review, 70, QStringLiteral("Next or previous hunk")},
                                   reviewChord(I::nextHunk, QStringLiteral("Next Hunk"), 2, anyChanges(),
                                               onModel([](Model& m) { m.focusAdjacentHunk(1); })))),
        inPalette(260,
                  inShortcuts({G::review, 70},
                              reviewChord(I::previousHunk, QStringLiteral("Previous Hunk"), 2, anyChanges(),
                                          onModel([](Model& m) { m.focusAdjacentHunk(-1); })))),
        inPalette(360,
                  inShortcuts({G::review, 90, QStringLiteral("Start a note on the hunk moved to")},
                              reviewChord(I::addNoteOnHunk, QStringLiteral("Add Note on Hunk"), 2,
                                          modelRule(CommandInput::focusedHunk,
                                                    [](const Model& m) {
                                                        // Having changes is not enough here: the note needs
                                                        // a hunk to attach to, and none is focused until one
                                                        // has been moved to.
                                                        return ReviewState::of(m).focusedHunk().has_value();
                                                    }),
                                          onModel([](Model& m) { m.addNoteOnFocusedHunk(); })))),
        inPalette(350, inShortcuts({G::review, 120, QStringLiteral("Find in the diff")},
                                   reviewChord(I::findInDiff, QStringLiteral("Find in Diff"), 2, always,
                                               onModel([](Model& m) { m.findInDiff(); })))),
        inPalette(380,
                  inShortcuts({G::review, 110, QStringLiteral("Open the file in your editor")},
                              reviewChord(I::openFileInEditor, QStringLiteral("Open File in Editor"), 2,
                                          modelRule(CommandInput::focusedFile,
                                                    [](const Model& m) {
                                                        // Depends on the focused file alone, so the command
                                                        // stays disabled in a diff with files as long as
                                                        // none of them has the focus.
                                                        return ReviewState::of(m).focusedFile().has_value();
                                                    }),
                                          onModel([](Model& m) { m.openFocusedFileInEditor(); })))),
        inPalette(
            390, inShortcuts({G::review, 100, QStringLiteral("Next or previous open note")},
                             reviewChord(I::nextOpenNote, QStringLiteral("Next Open Note"), 2, anyOpenNotes(),
                                         onModel([](Model& m) { m.focusAdjacentNote(1); })))),
        inPalette(400, inShortcuts({G::review, 100},
                                   reviewChord(I::previousOpenNote, QStringLiteral("Previous Open Note"), 2,
                                               anyOpenNotes(),
                                               onModel([](Model& m) { m.focusAdjacentNote(-1); })))),
        // Before the hunk's command on the same chord: selected lines go first.
        {.id = I::stageSelectedLines,
         .title = QStringLiteral("Stage or Unstage Selected Lines"),
         .chord = I::stageOrUnstage,
         .menu = menu,
         .group = 3,
         .isEnabled = modelRule(
             CommandInput::lineSelection | stagingInputs,
             [](const Model& m) { return ReviewState::of(m).selectedLineCount() > 0 && stagingShown(m); }),
         .run = task(&Model::stageOrUnstageSelectedLines),
         .heard = Heard::byMonitor,
         .shortcut = {G::review, 130,
                      QStringLiteral("Stage or unstage the selected lines, or else the hunk moved to")}},
        inPalette(
            300, inShortcuts({G::review, 140, QStringLiteral("Discard the selected lines")},
                             reviewChord(I::discardSelectedLines, QStringLiteral("Discard Selected Lines"), 3,
                                         modelRule(CommandInput::lineSelection | stagingInputs,
                                                   [](const Model& m) {
                                                       // Discarding is offered only where staging is, so a
                                                       // selection made in a diff that does not show
                                                       // staging cannot be discarded. Both halves have
                                                       // their inputs in the list above.
                                                       return ReviewState::of(m).hasSelectedLines() &&
                                                              stagingShown(m);
                                                   }),
                                         task(&Model::discardSelectedLines)))),
        {.id = I::clearSelection,
         .title = QStringLiteral("Clear Selection"),
         .menu = menu,
         .group = 3,
         .isEnabled = modelRule(CommandInput::lineSelection,
                                [](const Model& m) { return ReviewState::of(m).selectedLineCount() > 0; }),
         .run = onModel([](Model& m) { ReviewState::of(m).setSelection({}); }),
         .paletteTitle = QObject::tr("Clear Line Selection"),
         .paletteRank = 310},
        {.id = I::foldAllFiles,
         .title = QStringLiteral("Fold All Files"),
         .menu = menu,
         .group = 4,
         .isEnabled = anyChanges(),
         .run = onModel([](Model& m) {
             // A set, so a path that occurs twice among the changes is stored once.
             QSet<QString> paths;
             // Files are collected at the moment the command runs. One that joins the changes
             // later is not in the set and so is not folded by this run.
             for (const FileChanges& file : ChangesState::of(m).changes())
                 paths.insert(file.path());
             // Hands over a complete set in place of the former one, so files folded before but no
             // longer among the changes drop out. Unfolding uses the same setter with an empty
             // set, and its rule is enabled as soon as this one has stored a path.
             WindowPresentation::of(m)->setCollapsedFiles(paths);
         }),
         .paletteRank = 320},
        {.id = I::unfoldAllFiles,
         .title = QStringLiteral("Unfold All Files"),
         .menu = menu,
         .group = 4,
         .isEnabled =
             modelRule(CommandInput::collapsedFiles,
                       [](const Model& m) { return !WindowPresentation::of(m)->collapsedFiles().isEmpty(); }),
         .run = onModel([](Model& m) { WindowPresentation::of(m)->setCollapsedFiles({}); }),
         .paletteRank = 330},
        {.id = I::wrapLongLines,
         .title = QStringLiteral("Wrap Long Lines"),
         .menu = menu,
         .group = 4,
         .isEnabled = always,
         .run =
             [](const CommandContext&) {
                 // Line wrapping belongs to the shared preferences and not to a repository, so
                 // this action takes the bare context and needs no model. Its check mark ignores
                 // the model for the same reason.
                 Preferences& preferences = Preferences::shared();
                 // Writes the opposite of the present value, so running it twice restores the
                 // setting.
                 preferences.setWrapLines(!preferences.wrapLines());
             },
         .paletteTitle = QObject::tr("Toggle Wrap Long Lines"),
         .isChecked = {[](const Model*) { return Preferences::shared().wrapLines(); },
                       CommandInput::wrapLines},
         .paletteRank = 340},
        {.id = I::hideWhitespaceChanges,
         .title = QStringLiteral("Hide Whitespace Changes"),
         .menu = menu,
         .group = 4,
         .isEnabled = hasModel,
         .run = onModel([](Model& m) { m.setIgnoresWhitespace(!ReviewState::of(m).ignoresWhitespace()); }),
         .isChecked = {[](const Model* m) { return m && ReviewState::of(*m).ignoresWhitespace(); },
                       CommandInput::ignoresWhitespace}},
        inPalette(440, inShortcuts({G::review, 150, QStringLiteral("Record a round")},
                                   reviewChord(I::recordRound, QStringLiteral("Record Round"), 5, always,
                                               task(&Model::recordRound)))),
        {.id = I::clearRounds,
         .title = QStringLiteral("Clear Rounds…"),
         .menu = menu,
         .group = 5,
         .isEnabled = modelRule(CommandInput::record | CommandInput::worktree,
                                [](const Model& m) { return !ReviewState::of(m).rounds().isEmpty(); }),
         .run = onModel([](Model& m) { m.askToClearRounds(); }),
         .paletteTitle = QObject::tr("Clear Rounds"),
         .paletteRank = 450},
        {.id = I::openPullRequest,
         .title = QStringLiteral("Open Pull Request on GitHub"),
         .menu = menu,
         .group = 5,
         .isEnabled =
             modelRule(CommandInput::tracking,
                       [](const Model& m) { return BranchState::of(m).tracking().upstream.has_value(); }),
         .run = task(&Model::openPullRequestPage),
         .paletteRank = 600},
        inPalette(410,
                  inShortcuts({G::review, 160, QStringLiteral("Send open notes to the agent")},
                              reviewChord(I::sendOpenNotes, QStringLiteral("Send Open Notes to Agent"), 5,
                                          anyUnsentNotes(), onModel([](Model& m) { m.sendOpenNotes(); })))),

        {.id = I::stageHunk,
         .title = QObject::tr("Stage or Unstage Hunk"),
         .chord = I::stageOrUnstage,
         .isEnabled =
             modelRule(CommandInput::focusedHunk | stagingInputs,
                       [](const Model& m) { return ReviewState::of(m).focusedHunk() && stagingShown(m); }),
         .run = onModel([](Model& model) {
             // This cannot be passed on as a plain member task like the other staging commands,
             // because stageFocusedHunk yields a bool; a small coroutine wraps it.
             startMainActorTask(model, [](Model& target) -> QCoro::Task<> {
                 // The model comes in as a parameter and is not captured. A coroutine keeps its
                 // parameters in its own frame, while captures live in the lambda object, which
                 // may be gone by the time the coroutine resumes after a suspension.
                 QCoro::Task<bool> staging = target.stageFocusedHunk();
                 // Awaiting the task keeps this coroutine going until the staging has ended. The
                 // bool is dropped, which gives the Task without a value that the lambda declares.
                 co_await std::move(staging);
             });
         }),
         .heard = Heard::byMonitor,
         .paletteRank = 370},
        {.id = I::markAllViewed,
         .title = QObject::tr("Mark All Files as Viewed"),
         .isEnabled = anyChanges(),
         .run = onModel([](Model& m) { m.setViewed(ChangesState::of(m).changes(), true); }),
         .paletteRank = 280},
        {.id = I::markAllNotViewed,
         .title = QObject::tr("Mark All Files as Not Viewed"),
         .isEnabled = anyViewedFile(),
         .run = onModel([](Model& m) { m.setViewed(ChangesState::of(m).changes(), false); }),
         .paletteRank = 290},
        {.id = I::resolveOpenNotes,
         .title = QObject::tr("Resolve All Open Notes"),
         .isEnabled = anyOpenNotes(),
         .run = onModel([](Model& m) { m.resolveNotes(ReviewState::of(m).noteGroups().open); }),
         .paletteRank = 420},
        {.id = I::copyOpenNotes,
         .title = QObject::tr("Copy Open Notes as Markdown"),
         .isEnabled = anyOpenNotes(),
         .run = onModel([](Model& m) {
             // Reads the same open group that resolving all open notes passes on, so copying first
             // and resolving afterwards covers the same notes as long as nothing changes in
             // between. Setting the text replaces what the clipboard held.
             QGuiApplication::clipboard()->setText(
                 NotesMarkdown::markdown(ReviewState::of(m).noteGroups().open));
         }),
         .paletteRank = 430},
    };
}

} // namespace corvask
