/*
 * Builds the table of repository commands: branching, staging, stashing, undoing a commit, and
 * exchanging commits with a remote. Each entry pairs an isEnabled rule, which reads state objects
 * reached from the model, with a run action that changes the model or asks a question first. Rules
 * built with modelRule also list the inputs their test reads, so a test and its list have to
 * change together. Stash, sync and force push only raise a flag on the window presentation; the
 * branch sheets go through the history view.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/model/repository_events.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/platform/file_manager.h"
#include "app/shell/command_registry.h"
#include "app/shell/command_tables.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_changes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace corvask {

namespace {

using I = ActionId;
using namespace CommandTables;
using Model = RepositoryModel;

// Pull asks this before it looks at the behind count, so a branch that tracks nothing is never
// offered a pull. With an upstream, behind at 2 enables the command and behind at 0 does not.
bool hasUpstream(const Model& model) {
    return BranchState::of(model).tracking().upstream.has_value();
}

// Takes a function that builds the sheet, not a finished sheet, because the table is made before
// the command is run and the sheet may depend on the branch of that later moment.
Action showSheet(std::function<BranchSheet(const Model& model)> sheet) {
    return onModel([sheet = std::move(sheet)](Model& model) {
        // The sheet is set on the history model, so the history is brought into view before it.
        WindowPresentation::of(model)->showHistory();
        HistoryModel::of(model)->setSheet(sheet(model));
    });
}

} // namespace

// The fields are designated initializers, which C++20 accepts only in the order Command declares
// them; a new field has to be slotted in at its place.
QList<Command> CommandTables::repository() {
    return {
        {.id = I::newBranch,
         .title = QObject::tr("New Branch\u2026"),
         .isEnabled = always,
         .run = showSheet([](const Model& model) {
             // With no current branch name, as on a detached HEAD, the literal HEAD stands in, so
             // the sheet still gets a valid starting point.
             const QString start = BranchState::of(model).branch().value_or(QStringLiteral("HEAD"));
             return BranchSheet::newBranch(start, start);
         }),
         .paletteRank = 170},
        {.id = I::cleanUpMergedBranches,
         .title = QObject::tr("Clean Up Merged Branches\u2026"),
         .isEnabled = always,
         .run = showSheet([](const Model&) { return BranchSheet::cleanUp(); }),
         .paletteRank = 180},
        {.id = I::stageAll,
         .title = QObject::tr("Stage All"),
         .isEnabled = modelRule(stagingInputs | CommandInput::changes,
                                [](const Model& m) {
                                    // Staging must be on show as well; an empty list of changes
                                    // makes any_of false, which disables the command.
                                    return stagingShown(m) &&
                                           std::any_of(ChangesState::of(m).changes().begin(),
                                                       ChangesState::of(m).changes().end(),
                                                       [](const FileChanges& each) {
                                                           // Untracked files are tested on their own, since Git
                                                           // does not count them as unstaged modifications. A
                                                           // file whose changes are all staged matches neither
                                                           // half.
                                                           return each.unstaged || each.isUntracked;
                                                       });
                                }),
         .run = task(&Model::stageAll),
         .paletteRank = 460},
        {.id = I::unstageAll,
         .title = QObject::tr("Unstage All"),
         .isEnabled = modelRule(
             stagingInputs | CommandInput::changes,
             [](const Model& m) { return stagingShown(m) && ChangesState::of(m).hasStagedChanges(); }),
         .run = task(&Model::unstageAll),
         .paletteRank = 470},
        {.id = I::stashChanges,
         .title = QObject::tr("Stash Changes\u2026"),
         .isEnabled = modelRule(CommandInput::record | CommandInput::worktree | CommandInput::changes,
                                [](const Model& m) {
                                    // Under another scope the listed changes need not be
                                    // uncommitted, so a list with entries would not prove there is
                                    // something to stash.
                                    return ReviewState::of(m).scope() == DiffScope::uncommitted &&
                                           !ChangesState::of(m).changes().isEmpty();
                                }),
         .run = onModel([](Model& m) { WindowPresentation::of(m)->setAsksToStash(true); }),
         .paletteRank = 480},
        {.id = I::popStash,
         .title = QObject::tr("Pop Stash"),
         .isEnabled = modelRule(CommandInput::stashCount,
                                [](const Model& m) { return BranchState::of(m).stashCount() > 0; }),
         .run = task(&Model::popStash),
         .paletteRank = 490},
        {.id = I::undoLastCommit,
         .title = QObject::tr("Undo Last Commit"),
         .isEnabled = modelRule(CommandInput::canUndoLastCommit,
                                [](const Model& m) { return HistoryState::of(m).canUndoLastCommit(); }),
         .run = task(&Model::undoLastCommit),
         .paletteRank = 500},
        {.id = I::showWorktreeInFiles,
         .title = QObject::tr("Show Worktree in Files"),
         .isEnabled = always,
         .run = onModel([](Model& m) {
             // fromLocalFile treats the text as a path. Parsed as a plain URL, a folder named a#b
             // would lose its b as a fragment.
             FileManager::showItem(QUrl::fromLocalFile(WorktreeState::of(m).selectedPath()));
         }),
         .paletteRank = 510},
        {.id = I::copyWorktreePath,
         .title = QObject::tr("Copy Worktree Path"),
         .isEnabled = always,
         .run = onModel(
             [](Model& m) { QGuiApplication::clipboard()->setText(WorktreeState::of(m).selectedPath()); }),
         .paletteRank = 520},
        {.id = I::fetch,
         .title = QObject::tr("Fetch"),
         .isEnabled = always,
         .run = task(&Model::fetch),
         .paletteRank = 550},
        {.id = I::sync,
         .title = QObject::tr("Sync\u2026"),
         .isEnabled = modelRule(CommandInput::tracking,
                                [](const Model& m) { return BranchState::of(m).hasDiverged(); }),
         .run = onModel([](Model& m) { WindowPresentation::of(m)->setAsksToSync(true); }),
         .paletteRank = 560},
        {.id = I::forcePush,
         .title = QObject::tr("Force Push\u2026"),
         .isEnabled = modelRule(CommandInput::tracking,
                                [](const Model& m) { return BranchState::of(m).hasDiverged(); }),
         .run = onModel([](Model& m) { WindowPresentation::of(m)->setAsksToForcePush(true); }),
         .paletteRank = 570},
        {.id = I::pull,
         .title = QObject::tr("Pull"),
         .isEnabled = modelRule(
             CommandInput::tracking,
             [](const Model& m) { return hasUpstream(m) && BranchState::of(m).tracking().behind > 0; }),
         .run = onModel([](Model& model) { QCoro::Task<> pulling = RepositoryEvents::runPull(&model); }),
         .paletteRank = 580},
        {.id = I::push,
         .title = QObject::tr("Push"),
         .isEnabled = always,
         .run = task(&Model::push),
         .paletteRank = 590},
    };
}

} // namespace corvask
