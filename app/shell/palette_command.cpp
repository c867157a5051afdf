#include "app/shell/palette_command.h"

#include "app/model/history_model.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/platform/file_manager.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/corvask_app.h"
#include "kit/review/note_groups.h"
#include "kit/review/notes_markdown.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace corvask {

namespace {

using Model = RepositoryModel;
using Available = std::function<bool(const Model&)>;

bool always(const Model&) {
    return true;
}

std::optional<TerminalTab> currentTab(const Model& model) {
    return model.sessionStore().currentTab(model.selectedPath());
}

bool closedSession(const Model& model) {
    return model.sessionStore().canReopenClosed(model.selectedPath());
}

bool activeSession(const Model& model) {
    return model.sessionStore().activeSession(model.selectedPath()) != nullptr;
}

bool severalPanes(const Model& model) {
    const std::optional<TerminalTab> tab = currentTab(model);
    return tab && tab->tree.ids().size() >= 2;
}

bool severalTabs(const Model& model) {
    return model.sessionStore().worktreeTabs(model.selectedPath()).size() > 1;
}

bool changes(const Model& model) {
    return !model.changes().isEmpty();
}

bool viewedFile(const Model& model) {
    return std::any_of(model.changes().begin(), model.changes().end(),
                       [&model](const FileChanges& file) { return model.isViewed(file); });
}

// Whether the changes are shown as parts that can be staged one by one.
bool stagingShown(const Model& model) {
    return !model.showsReviewPart() && !model.ignoresWhitespace();
}

bool stageableHunk(const Model& model) {
    return model.focusedHunk() && stagingShown(model);
}

bool openNotes(const Model& model) {
    return !model.noteGroups().open.isEmpty();
}

bool unsentNotes(const Model& model) {
    const QList<ReviewNote> notes = model.worktreeNotes();
    return std::any_of(notes.begin(), notes.end(),
                       [](const ReviewNote& note) { return note.status == ReviewNote::Status::open; });
}

bool stageableChanges(const Model& model) {
    if (!stagingShown(model)) return false;
    return std::any_of(model.changes().begin(), model.changes().end(),
                       [](const FileChanges& each) { return each.unstaged || each.isUntracked; });
}

bool hasUpstream(const Model& model) {
    return model.tracking().upstream.has_value();
}

std::function<void(Model&)> task(QCoro::Task<> (Model::*operation)()) {
    return [operation](Model& model) {
        startMainActorTask(model, [operation](Model& target) { return (target.*operation)(); });
    };
}

std::function<void(Model&)> openSession(SessionKind kind) {
    return [kind](Model& model) { model.sessionStore().open(kind, model.selectedPath(), true); };
}

std::function<void(Model&)> compare(DiffScope scope) {
    return [scope](Model& model) { model.compare(scope); };
}

std::function<void(Model&)> showSheet(const std::function<BranchSheet(const Model&)>& sheet) {
    return [sheet](Model& model) {
        model.showHistory();
        model.history()->setSheet(sheet(model));
    };
}

void toggleWrapLines(Model&) {
    Preferences::shared().setWrapLines(!Preferences::shared().wrapLines());
}

} // namespace

QString PaletteCommand::keys() const {
    return chord ? KeyChords::text(*chord) : QString();
}

void startMainActorTask(RepositoryModel& model,
                        const std::function<QCoro::Task<>(RepositoryModel& model)>& operation) {
    // A dropped task runs on to its end on its own.
    QCoro::Task<> running = operation(model);
}

const QList<PaletteCommand>& PaletteCommand::all() {
    using I = ChordId;
    const auto none = std::nullopt;
    static const QList<PaletteCommand> table = {
        {QObject::tr("New Shell Session"), none, always, openSession(SessionKind::shell)},
        {QObject::tr("New Claude Code Session"), none, always, openSession(SessionKind::claude)},
        {QObject::tr("New Codex Session"), none, always, openSession(SessionKind::codex)},
        {QObject::tr("Reopen Closed Session"), I::reopenClosedSession, closedSession,
         [](Model& model) { model.sessionStore().reopenClosed(model.selectedPath(), true); }},
        {QObject::tr("Split Right"), I::splitRight, activeSession,
         [](Model& model) { model.sessionStore().split(PaneAxis::horizontal, model.selectedPath(), true); }},
        {QObject::tr("Split Down"), I::splitDown, activeSession,
         [](Model& model) { model.sessionStore().split(PaneAxis::vertical, model.selectedPath(), true); }},
        {QObject::tr("Next Pane"), I::nextPane, severalPanes,
         [](Model& model) { model.sessionStore().cyclePane(1, model.selectedPath()); }},
        {QObject::tr("Previous Pane"), I::previousPane, severalPanes,
         [](Model& model) { model.sessionStore().cyclePane(-1, model.selectedPath()); }},
        {QObject::tr("Next Tab"), I::nextTab, severalTabs,
         [](Model& model) { model.sessionStore().cycleTab(1, model.selectedPath()); }},
        {QObject::tr("Previous Tab"), I::previousTab, severalTabs,
         [](Model& model) { model.sessionStore().cycleTab(-1, model.selectedPath()); }},
        {QObject::tr("Maximize or Restore Pane"), I::zoomPane, severalPanes,
         [](Model& model) { model.sessionStore().toggleZoom(model.selectedPath()); }},
        {QObject::tr("Restart Session"), none, activeSession,
         [](Model& model) {
             if (const auto session = model.sessionStore().activeSession(model.selectedPath()))
                 session->restart();
         }},
        {QObject::tr("Send Selection to Agent"), I::sendSelectionToAgent,
         [](const Model& model) { return model.terminalSelection().has_value(); },
         [](Model& model) { model.sendSelectionToAgent(); }},
        {QObject::tr("Open or Close Review"), I::toggleReview, always,
         [](Model& model) { model.toggleReview(); }},
        {QObject::tr("Hide or Show Terminal"), I::toggleTerminal, always,
         [](Model& model) { model.toggleTerminal(); }},
        {QObject::tr("Show or Hide History"), I::toggleHistory, always,
         [](Model& model) { model.toggleHistory(); }},
        {QObject::tr("New Branch\u2026"), none, always, showSheet([](const Model& model) {
             const QString start = model.branch().value_or(QStringLiteral("HEAD"));
             return BranchSheet::newBranch(start, start);
         })},
        {QObject::tr("Clean Up Merged Branches\u2026"), none, always,
         showSheet([](const Model&) { return BranchSheet::cleanUp(); })},
        {QObject::tr("Refresh"), I::refresh, always, task(&Model::refresh)},
        {QObject::tr("Compare Uncommitted Changes"), I::compareUncommitted, always,
         compare(DiffScope::uncommitted)},
        {QObject::tr("Compare Staged Changes"), I::compareStaged, always, compare(DiffScope::staged)},
        {QObject::tr("Compare Whole Branch"), I::compareBranch, always, compare(DiffScope::branch)},
        {QObject::tr("Next File"), I::nextFile, changes, [](Model& model) { model.focusAdjacentFile(1); }},
        {QObject::tr("Previous File"), I::previousFile, changes,
         [](Model& model) { model.focusAdjacentFile(-1); }},
        {QObject::tr("Next Hunk"), I::nextHunk, changes, [](Model& model) { model.focusAdjacentHunk(1); }},
        {QObject::tr("Previous Hunk"), I::previousHunk, changes,
         [](Model& model) { model.focusAdjacentHunk(-1); }},
        {QObject::tr("Mark as Viewed and Go to Next"), I::markViewedAndNext, changes,
         [](Model& model) { model.markViewedAndFocusNext(); }},
        {QObject::tr("Mark All Files as Viewed"), none, changes,
         [](Model& model) { model.setViewed(model.changes(), true); }},
        {QObject::tr("Mark All Files as Not Viewed"), none, viewedFile,
         [](Model& model) { model.setViewed(model.changes(), false); }},
        {QObject::tr("Discard Selected Lines"), I::discardSelectedLines,
         [](const Model& model) { return model.hasSelectedLines() && stagingShown(model); },
         task(&Model::discardSelectedLines)},
        {QObject::tr("Clear Line Selection"), none,
         [](const Model& model) { return model.selectedLineCount() > 0; },
         [](Model& model) { model.setSelection({}); }},
        {QObject::tr("Fold All Files"), none, changes,
         [](Model& model) {
             QSet<QString> paths;
             for (const FileChanges& file : model.changes())
                 paths.insert(file.path());
             model.setCollapsedFiles(paths);
         }},
        {QObject::tr("Unfold All Files"), none,
         [](const Model& model) { return !model.collapsedFiles().isEmpty(); },
         [](Model& model) { model.setCollapsedFiles({}); }},
        {QObject::tr("Toggle Wrap Long Lines"), none, always, toggleWrapLines},
        {QObject::tr("Find in Diff"), I::findInDiff, always, [](Model& model) { model.findInDiff(); }},
        {QObject::tr("Add Note on Hunk"), I::addNoteOnHunk,
         [](const Model& model) { return model.focusedHunk().has_value(); },
         [](Model& model) { model.addNoteOnFocusedHunk(); }},
        {QObject::tr("Stage or Unstage Hunk"), I::stageOrUnstage, stageableHunk,
         [](Model& model) {
             startMainActorTask(model,
                                [](Model& target) -> QCoro::Task<> { co_await target.stageFocusedHunk(); });
         }},
        {QObject::tr("Open File in Editor"), I::openFileInEditor,
         [](const Model& model) { return model.focusedFile().has_value(); },
         [](Model& model) { model.openFocusedFileInEditor(); }},
        {QObject::tr("Next Open Note"), I::nextOpenNote, openNotes,
         [](Model& model) { model.focusAdjacentNote(1); }},
        {QObject::tr("Previous Open Note"), I::previousOpenNote, openNotes,
         [](Model& model) { model.focusAdjacentNote(-1); }},
        {QObject::tr("Send Open Notes to Agent"), I::sendOpenNotes, unsentNotes,
         [](Model& model) { model.sendOpenNotes(); }},
        {QObject::tr("Resolve All Open Notes"), none, openNotes,
         [](Model& model) { model.resolveNotes(model.noteGroups().open); }},
        {QObject::tr("Copy Open Notes as Markdown"), none, openNotes,
         [](Model& model) {
             QGuiApplication::clipboard()->setText(NotesMarkdown::markdown(model.noteGroups().open));
         }},
        {QObject::tr("Record Round"), I::recordRound, always, task(&Model::recordRound)},
        {QObject::tr("Clear Rounds"), none, [](const Model& model) { return !model.rounds().isEmpty(); },
         [](Model& model) { model.askToClearRounds(); }},
        {QObject::tr("Stage All"), none, stageableChanges, task(&Model::stageAll)},
        {QObject::tr("Unstage All"), none,
         [](const Model& model) { return stagingShown(model) && model.hasStagedChanges(); },
         task(&Model::unstageAll)},
        {QObject::tr("Stash Changes\u2026"), none,
         [](const Model& model) { return model.scope() == DiffScope::uncommitted && changes(model); },
         [](Model& model) { model.setAsksToStash(true); }},
        {QObject::tr("Pop Stash"), none, [](const Model& model) { return model.stashCount() > 0; },
         task(&Model::popStash)},
        {QObject::tr("Undo Last Commit"), none, [](const Model& model) { return model.canUndoLastCommit(); },
         task(&Model::undoLastCommit)},
        {QObject::tr("Show Worktree in Files"), none, always,
         [](Model& model) { FileManager::showItem(QUrl::fromLocalFile(model.selectedPath())); }},
        {QObject::tr("Copy Worktree Path"), none, always,
         [](Model& model) { QGuiApplication::clipboard()->setText(model.selectedPath()); }},
        {QObject::tr("Keyboard Shortcuts"), none, always,
         [](Model&) {
             if (CorvaskApp* app = CorvaskApp::instance()) Q_EMIT app->openShortcuts();
         }},
        {QObject::tr("Settings"), I::settings, always,
         [](Model&) {
             if (CorvaskApp* app = CorvaskApp::instance()) Q_EMIT app->openSettings();
         }},
        {QObject::tr("Fetch"), none, always, task(&Model::fetch)},
        {QObject::tr("Sync\u2026"), none, [](const Model& model) { return model.hasDiverged(); },
         [](Model& model) { model.setAsksToSync(true); }},
        {QObject::tr("Force Push\u2026"), none, [](const Model& model) { return model.hasDiverged(); },
         [](Model& model) { model.setAsksToForcePush(true); }},
        {QObject::tr("Pull"), none,
         [](const Model& model) { return hasUpstream(model) && model.tracking().behind > 0; },
         [](Model& model) {
             startMainActorTask(model, [](Model& target) -> QCoro::Task<> { co_await target.pull(); });
         }},
        {QObject::tr("Push"), none, always, task(&Model::push)},
        {QObject::tr("Open Pull Request on GitHub"), none, hasUpstream, task(&Model::openPullRequestPage)},
    };
    return table;
}

} // namespace corvask
