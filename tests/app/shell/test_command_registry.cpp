/*
 * Checks the command table that the menus, the palette and the shortcut monitor read. The first
 * tests look at the table alone: its rows must be complete, unique and in a fixed palette order.
 * The later ones build a model over a temporary repository, emit its signals or change its state,
 * and watch what follows. There the menu item and the key press of one command are asked the same
 * question and must agree. The front repository and the monitor are shared objects, so what a test
 * sets there outlives it unless it is put back.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/front_repository.h"
#include "app/model/history_state.h"
#include "app/model/hunk_stop.h"
#include "app/model/model_fixture.h"
#include "app/model/part_key.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/shell/application_menus.h"
#include "app/shell/command_registry.h"
#include "app/shell/shortcut_monitor.h"
#include "app/ui/key_chords.h"
#include "kit/git/line_ref.h"
#include "support/widgets_test_main.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The bar's item for the command, in its menu or submenu, by the title it shows now.
QAction* menuItem(QMenuBar& bar, const Command& command, const RepositoryModel* model) {
    // The title can depend on the model, so pass the one the bar shows now, or the item may not be
    // found. The search covers each top menu and one level of submenus, and the first match wins.
    const QString title = command.titleInMenu(model);
    for (QAction* top : bar.actions())
        for (QAction* action : top->menu()->actions()) {
            if (action->text() == title) return action;
            if (action->menu())
                for (QAction* inner : action->menu()->actions())
                    if (inner->text() == title) return inner;
        }
    // Ends the program, so a caller may use the returned pointer without a null check.
    qFatal("no item %s", qPrintable(title));
}

// Takes the first key combination of the chord and ignores later ones; the chord must have at
// least one. The event is handed straight to dispatchShortcut() and is not posted.
QKeyEvent press(ActionId chord) {
    const QKeyCombination keys = KeyChords::keys(chord)[0];
    return QKeyEvent(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
}

} // namespace

class CommandRegistryTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Runs after each test. A failed check leaves a test before its own reset of the front
    // repository, so it is cleared here as well.
    void cleanup() { FrontRepository::shared().setModel(nullptr); }

    void everyCommandIsDeclaredOnce() {
        QSet<ActionId> ids;
        for (const Command& command : CommandRegistry::all()) {
            QVERIFY2(!ids.contains(command.id), qPrintable(command.title));
            ids.insert(command.id);
            // The title is the row's own; no other table gives it.
            QVERIFY2(!command.title.isEmpty(), qPrintable(QString::number(int(command.id))));
            QVERIFY2(command.isEnabled && command.run, qPrintable(command.title));
            // The chord is dereferenced below for every command not left to the menu, so a row
            // without one has to fail here first.
            QVERIFY2(command.heard == Heard::byMenu || command.chord, qPrintable(command.title));
            QVERIFY2(command.shortcut.group == ShortcutsGroupId::none || command.chord,
                     qPrintable(command.title));
            // A desktop editing key is heard by the menu item alone, never with a chord of the table.
            QVERIFY2(!command.standardKey || (!command.chord && command.heard == Heard::byMenu),
                     qPrintable(command.title));
        }
        // Every action is a command, but the chords that fields and the switcher hear themselves.
        const QSet<ActionId> chordsAlone = {ActionId::copy,           ActionId::paste,
                                            ActionId::stageOrUnstage, ActionId::commit,
                                            ActionId::saveNote,       ActionId::switcherNewSession};
        // The ids are taken to run without gaps from 0 to about, which must stay the last one for
        // a new action to be covered. The inequality asks that an id be in exactly one of the two
        // sets: copy has no row but stands in chordsAlone, which passes; with a row both sides
        // would be true, which fails.
        for (int at = 0; at <= int(ActionId::about); ++at)
            QVERIFY2(ids.contains(ActionId(at)) != chordsAlone.contains(ActionId(at)),
                     qPrintable(QString::number(at)));
        // Two commands of one rank would sit in the palette by table order, not by choice.
        QHash<int, QString> ranked;
        // Rows with a rank of zero or less are left out, so they may share it.
        for (const Command& command : CommandRegistry::all())
            if (command.paletteRank > 0) {
                QVERIFY2(!ranked.contains(command.paletteRank), qPrintable(command.title));
                ranked.insert(command.paletteRank, command.title);
            }

        // The monitor hears each chord for one command, but for the lines before the hunk and the
        // session before the window.
        QHash<ActionId, QStringList> heard;
        // Titles are appended in table order, so the comparisons below check which command comes
        // first and not only which ones share a chord.
        for (const Command& command : CommandRegistry::all())
            if (command.heard != Heard::byMenu) heard[*command.chord].append(command.title);
        // Two chords are passed over because two commands share each; their lists are compared in
        // full below.
        for (auto each = heard.cbegin(); each != heard.cend(); ++each)
            if (each.key() != ActionId::stageOrUnstage && each.key() != ActionId::closeSession)
                QVERIFY2(each.value().size() == 1, qPrintable(each.value().join(QStringLiteral(", "))));
        QCOMPARE(heard.value(ActionId::stageOrUnstage),
                 (QStringList{"Stage or Unstage Selected Lines", "Stage or Unstage Hunk"}));
        QCOMPARE(heard.value(ActionId::closeSession), (QStringList{"Close Session", "Close Window"}));
    }

    // The palette lists its commands in this order; a row's rank places it.
    void paletteKeepsItsOrder() {
        using I = ActionId;
        // Compared as a whole, so a missing, added or moved command fails; a new ranked command
        // needs its place here.
        const QList<ActionId> expected = {
            I::newShellSession,
            I::newClaudeSession,
            I::newCodexSession,
            I::reopenClosedSession,
            I::splitRight,
            I::splitDown,
            I::nextPane,
            I::previousPane,
            I::nextTab,
            I::previousTab,
            I::zoomPane,
            I::restartSession,
            I::sendSelectionToAgent,
            I::toggleReview,
            I::toggleTerminal,
            I::toggleHistory,
            I::newBranch,
            I::cleanUpMergedBranches,
            I::refresh,
            I::compareUncommitted,
            I::compareStaged,
            I::compareBranch,
            I::nextFile,
            I::previousFile,
            I::nextHunk,
            I::previousHunk,
            I::markViewedAndNext,
            I::markAllViewed,
            I::markAllNotViewed,
            I::discardSelectedLines,
            I::clearSelection,
            I::foldAllFiles,
            I::unfoldAllFiles,
            I::wrapLongLines,
            I::findInDiff,
            I::addNoteOnHunk,
            I::stageHunk,
            I::openFileInEditor,
            I::nextOpenNote,
            I::previousOpenNote,
            I::sendOpenNotes,
            I::resolveOpenNotes,
            I::copyOpenNotes,
            I::recordRound,
            I::clearRounds,
            I::stageAll,
            I::unstageAll,
            I::stashChanges,
            I::popStash,
            I::undoLastCommit,
            I::showWorktreeInFiles,
            I::copyWorktreePath,
            I::keyboardShortcuts,
            I::settings,
            I::fetch,
            I::sync,
            I::forcePush,
            I::pull,
            I::push,
            I::openPullRequest,
        };
        QCOMPARE(CommandRegistry::paletteOrder(), expected);
    }

    // The menus follow the signals that announce what the rows read, each once and nothing more; the
    // palette adds what its worktree and file rows read.
    void followsWhatTheRowsRead() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n");
        // Declared before the model so that it is destroyed after it.
        RecordingWatchers watchers;
        std::unique_ptr<RepositoryModel> model = makeModel(repo.path(), watchers);
        run(model->start());
        RepositoryModel* m = model.get();
        SessionStore* store = &SessionStore::of(*m);
        // Each entry emits its signal directly and leaves the state behind it unchanged, so only
        // the connection is tested. The name is what a failing check prints.
        const QList<std::pair<const char*, std::function<void()>>> followed = {
            {"selectedPath", [m] { Q_EMIT WorktreeState::of(*m).selectedPathChanged(); }},
            {"changes", [m] { Q_EMIT ChangesState::of(*m).changesChanged(); }},
            {"changesAreCurrent", [m] { Q_EMIT ChangesState::of(*m).changesAreCurrentChanged(); }},
            {"stashCount", [m] { Q_EMIT BranchState::of(*m).stashCountChanged(); }},
            {"canUndoLastCommit", [m] { Q_EMIT HistoryState::of(*m).canUndoLastCommitChanged(); }},
            {"tracking", [m] { Q_EMIT BranchState::of(*m).trackingChanged(); }},
            {"record", [m] { Q_EMIT ReviewState::of(*m).recordChanged(); }},
            {"roundView", [m] { Q_EMIT ReviewState::of(*m).roundViewChanged(); }},
            {"isReviewing", [m] { Q_EMIT ReviewState::of(*m).isReviewingChanged(); }},
            {"hidesTerminal", [m] { Q_EMIT WindowPresentation::of(*m)->hidesTerminalChanged(); }},
            {"showsHistory", [m] { Q_EMIT WindowPresentation::of(*m)->showsHistoryChanged(); }},
            {"selection", [m] { Q_EMIT ReviewState::of(*m).selectionChanged(); }},
            {"focusedFile", [m] { Q_EMIT ReviewState::of(*m).focusedFileChanged(); }},
            {"focusedHunk", [m] { Q_EMIT ReviewState::of(*m).focusedHunkChanged(); }},
            {"collapsedFiles", [m] { Q_EMIT WindowPresentation::of(*m)->collapsedFilesChanged(); }},
            {"ignoresWhitespace", [m] { Q_EMIT ReviewState::of(*m).ignoresWhitespaceChanged(); }},
            {"sessions", [store] { Q_EMIT store->sessionsChanged(); }},
            {"tabs", [store] { Q_EMIT store->tabsChanged(); }},
            {"selected", [store] { Q_EMIT store->selectedChanged(); }},
            {"recentlyClosed", [store] { Q_EMIT store->recentlyClosedChanged(); }},
            {"wrapLines", [] { Q_EMIT Preferences::shared().wrapLinesChanged(); }},
        };
        const auto worktrees = [m] { Q_EMIT WorktreeState::of(*m).worktreesChanged(); };

        QObject receiver;
        int calls = 0;
        const QList<QMetaObject::Connection> menus =
            CommandRegistry::followInputs(m, &receiver, [&calls] { ++calls; });
        // One connection for each entry, 21 in all; a signal connected twice or one not listed
        // would make the numbers differ.
        QCOMPARE(menus.size(), followed.size());
        for (const auto& [name, announce] : followed) {
            // Counted around each announcement with no event loop in between, so the callback has
            // to run at once and exactly once.
            const int before = calls;
            announce();
            QVERIFY2(calls == before + 1, name);
        }
        // No rule reads the worktrees or the branch.
        const int before = calls;
        worktrees();
        Q_EMIT BranchState::of(*m).branchChanged();
        QCOMPARE(calls, before);
        // The first callback raises the same counter as the second, so its connections go before
        // counting starts again.
        for (const QMetaObject::Connection& connection : menus)
            QObject::disconnect(connection);

        calls = 0;
        // Three inputs are asked for, yet only one more connection is expected, 22 against 21:
        // what the other two bring is followed already and must not be connected again.
        const QList<QMetaObject::Connection> palette = CommandRegistry::followInputs(
            m, &receiver, [&calls] { ++calls; },
            CommandInput::worktrees | CommandInput::worktree | CommandInput::changes);
        QCOMPARE(palette.size(), followed.size() + 1);
        worktrees();
        QCOMPARE(calls, 1);

        // Without a repository only the settings are followed.
        QCOMPARE(CommandRegistry::followInputs(nullptr, &receiver, [] {}).size(), 1);
        settle(*model);
    }

    // One rule per command: as the state under them changes, each menu item is enabled exactly when
    // the monitor takes the command's chord, and passes the chord on otherwise.
    void menusAndMonitorFollowOneRule() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n2\n");
        // This uncommitted edit gives the later steps their unstaged hunk and the lines to select.
        repo.write(QStringLiteral("a.txt"), "1\nTWO\n");
        RecordingWatchers watchers;
        std::unique_ptr<RepositoryModel> model = makeModel(repo.path(), watchers);
        run(model->start());
        QMenuBar bar;
        // The bar is built while no model is in front, so its items have to take up the model when
        // setModel() puts it there.
        ApplicationMenus::build(&bar, nullptr);
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        FrontRepository::shared().setModel(model.get());
        SessionStore& store = SessionStore::of(*model);
        const QString worktree = WorktreeState::of(*model).selectedPath();

        using I = ActionId;
        // Each step starts from what the earlier ones left: the split needs the session opened
        // just before. A chord the monitor takes also runs its command, so the order within a step
        // counts too. With one pane maximized, zoomPane comes last, as running it can undo the
        // zoom that turns nextPane and paneUp off.
        const struct {
            const char* state;
            std::function<void()> change;
            QList<std::pair<ActionId, bool>> enabled; // in the order they are tried
        } steps[] = {
            {"no session",
             [] {},
             {{I::tab1, false},
              {I::sendSelectionToAgent, false},
              {I::splitRight, false},
              {I::addNoteOnHunk, false},
              {I::toggleReview, true}}},
            {"one session",
             [&] { store.open(SessionKind::shell, worktree, false); },
             {{I::nextPane, false}, {I::zoomPane, false}, {I::tab1, true}}},
            {"two panes",
             [&] { store.split(PaneAxis::vertical, worktree, false); },
             {{I::paneLeft, true}, {I::nextPane, true}, {I::previousTab, false}}},
            {"one pane maximized",
             [&] { store.toggleZoom(worktree); },
             {{I::nextPane, false}, {I::paneUp, false}, {I::zoomPane, true}}},
            {"a hunk moved to",
             [&] {
                 ReviewState::of(*model).setFocusedHunk(
                     HunkStop{QStringLiteral("a.txt"), DiffPart::unstaged, 0});
             },
             {{I::addNoteOnHunk, true}}},
            {"lines selected while whitespace is hidden",
             [&] {
                 // Lines are selected while whitespace is hidden, so both commands are off because
                 // of the hidden whitespace and not for want of a selection.
                 model->setIgnoresWhitespace(true);
                 ReviewState::of(*model).setSelection(
                     {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 1}}}});
             },
             {{I::discardSelectedLines, false}, {I::stageSelectedLines, false}}},
        };
        for (const auto& step : steps) {
            // The first check follows the change without a run of the event loop, so the menu item
            // has to be up to date at once.
            step.change();
            for (const auto& [id, expected] : step.enabled) {
                const Command& command = CommandRegistry::command(id);
                const QString what = QString::fromUtf8(step.state) + QStringLiteral(": ") + command.title;
                // The menu item is asked first, before a taken chord runs the command and perhaps
                // changes the state. It is looked up anew each time because its title can change
                // with that state.
                QVERIFY2(menuItem(bar, command, model.get())->isEnabled() == expected, qPrintable(what));
                // The chord is dereferenced, so only commands that have one can stand in the
                // steps.
                QVERIFY2(ShortcutMonitor::shared().dispatchShortcut(field, press(*command.chord)) == expected,
                         qPrintable(what));
            }
        }

        // Without a front repository the monitor takes nothing, and the items that need one are off.
        FrontRepository::shared().setModel(nullptr);
        QVERIFY(!menuItem(bar, CommandRegistry::command(I::toggleReview), nullptr)->isEnabled());
        QVERIFY(!ShortcutMonitor::shared().dispatchShortcut(field, press(ActionId::toggleReview)));
        // Refresh stays enabled with no repository, which shows that the bar is not simply
        // switched off as a whole.
        QVERIFY(menuItem(bar, CommandRegistry::command(I::refresh), nullptr)->isEnabled());
        model->setIgnoresWhitespace(false);
        // A copy of the list, so closing a session can change the store's own without disturbing
        // the loop.
        const QList<SessionStore::SessionPointer> open = store.sessions();
        for (const auto& session : open)
            store.close(session);
        settle(*model);
    }
};

// The class declares Q_OBJECT in a source file, so the moc output is included at the end, where
// the class is already known.
CORVASK_WIDGETS_TEST_MAIN(CommandRegistryTest)
#include "test_command_registry.moc"
