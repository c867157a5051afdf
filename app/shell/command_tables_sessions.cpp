/*
 * Builds the table of session commands: opening, closing up gaps by reopening, splitting, and
 * moving between tabs and panes. Most entries go through two adapters that look up the session
 * store and the selected worktree at the moment of use, so one table serves whichever worktree is
 * shown. The rules ask the store about its tabs and panes, and the actions call the same store
 * with the same path. The list is put together in three steps: the written-out menu commands, nine
 * numbered tabs from a loop, then the commands that open or restart a session.
 */
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/command_tables.h"
#include "kit/sessions/pane_direction.h"

namespace corvask {

namespace {

using I = ActionId;
using G = ShortcutsGroupId;
using namespace CommandTables;
using Model = RepositoryModel;

// An action on the repository's sessions for the worktree it shows.
Action onStore(std::function<void(SessionStore& store, const QString& worktree)> act) {
    return onModel([act = std::move(act)](Model& model) {
        // The path is read when the command runs, not when the table is built; a path captured
        // earlier would keep pointing at the worktree selected back then.
        act(SessionStore::of(model), WorktreeState::of(model).selectedPath());
    });
}

// A rule of the repository's sessions for the worktree it shows, reading `reads` of the store.
Rule storeRule(CommandInputs reads,
               std::function<bool(const SessionStore& store, const QString& worktree)> test) {
    // The worktree input is added here because the path lookup below depends on it. Callers list
    // only what their test reads from the store.
    return modelRule(reads | CommandInput::worktree, [test = std::move(test)](const Model& model) {
        return test(SessionStore::of(model), WorktreeState::of(model).selectedPath());
    });
}

// Guards splitting, restarting and the numbered tabs, which all start from the session in use.
Rule anyActiveSession() {
    return storeRule(activeSessionInputs, [](const SessionStore& store, const QString& worktree) {
        return store.activeSession(worktree) != nullptr;
    });
}

// Counts the panes in the current tab's tree, or 0 without a tab. Panes hidden by a maximized one
// are included, since the zoomed flag is not consulted.
int paneCount(const SessionStore& store, const QString& worktree) {
    const std::optional<TerminalTab> tab = store.currentTab(worktree);
    return tab ? int(tab->tree.ids().size()) : 0;
}

// Moving between panes needs more than one of them on screen: a maximized pane hides the others.
Rule severalPanesShown() {
    return storeRule(activeSessionInputs, [](const SessionStore& store, const QString& worktree) {
        const std::optional<TerminalTab> tab = store.currentTab(worktree);
        // With three panes side by side this is true; once one of them is maximized it turns
        // false, although paneCount still gives 3.
        return tab && !tab->zoomed && tab->tree.ids().size() > 1;
    });
}

// With a single tab a step in either direction has nowhere else to go, so at least two are
// required.
Rule severalTabs() {
    return storeRule(CommandInput::tabs | CommandInput::sessions,
                     [](const SessionStore& store, const QString& worktree) {
                         return store.worktreeTabs(worktree).size() > 1;
                     });
}

// Sets neither menu nor chord, so callers wrap the result in inPalette to make it reachable. The
// kind is captured by value for the later run.
Command openSession(ActionId id, const QString& title, SessionKind kind) {
    return {.id = id,
            .title = title,
            .isEnabled = always,
            .run = onStore(
                [kind](SessionStore& store, const QString& worktree) { store.open(kind, worktree, true); })};
}

// The four directions differ only in id, title and the direction handed to the store. They share
// the rule that more than one pane is visible.
Command paneMove(ActionId id, const QString& title, PaneDirection direction) {
    Command command = onChord(id, title, MenuId::session, 4, severalPanesShown(),
                              onStore([direction](SessionStore& store, const QString& worktree) {
                                  store.focusPane(direction, worktree);
                              }));
    // onChord has no parameter for a submenu or a shortcut line, so both are set on the finished
    // command.
    command.submenu = QStringLiteral("Select Pane");
    command.shortcut = {G::panes, 40, QStringLiteral("Pane in that direction"), ShortcutLine::Caps::arrows};
    return command;
}

// Session 1 to 8 and the last one; the store takes an index past its tabs as nothing, and 8 as the last.
Command tabNumber(int index) {
    // The id is computed, so the nine tab ids must stay consecutive in ActionId, starting at tab1.
    // Index 0 gives tab1 and the title Session 1, index 7 gives Session 8, and index 8 gives the
    // ninth id and the title Last Session.
    Command command =
        onChord(ActionId(int(I::tab1) + index),
                index < 8 ? QStringLiteral("Session %1").arg(index + 1) : QStringLiteral("Last Session"),
                MenuId::session, 4, anyActiveSession(),
                onStore([index](SessionStore& store, const QString& worktree) {
                    // The rule asks only for an active session, so with three tabs Session 5 is
                    // still enabled and passes index 4, which the store ignores.
                    store.selectTabNumber(index, worktree);
                }));
    command.submenu = QStringLiteral("Select Session");
    // The placeholder is left in the text on purpose of this function's callers sharing one
    // wording: all nine commands carry the same group, number and text.
    command.shortcut = {G::sessions, 50, QStringLiteral("Go to a tab (%1 is the last)"),
                        ShortcutLine::Caps::range};
    return command;
}

// The menu names tabs sessions; the palette keeps their own name.
Command tabStep(ActionId id, const QString& title, int step, const QString& paletteTitle) {
    // A step of -1 goes back and 1 goes forward; the sign is passed to the store unchanged.
    Command command = onChord(
        id, title, MenuId::session, 3, severalTabs(),
        onStore([step](SessionStore& store, const QString& worktree) { store.cycleTab(step, worktree); }));
    command.paletteTitle = paletteTitle;
    return command;
}

} // namespace

// Palette ranks are set by hand and do not follow the list: the sessions opened last in this
// function have the lowest ranks, 10 to 30.
QList<Command> CommandTables::sessions() {
    const MenuId menu = MenuId::session;
    QList<Command> commands = {
        inShortcuts({G::window, 10, QStringLiteral("Command palette: run any command by name")},
                    onChord(I::commandPalette, QStringLiteral("Command Palette…"), menu, 0, always,
                            onModel([](Model& m) { WindowPresentation::of(m)->setShowsPalette(true); }))),
        inShortcuts({G::sessions, 10, QStringLiteral("New session of the same kind")},
                    onChord(I::newSession, QStringLiteral("New Session"), menu, 1, hasModel,
                            onModel([](Model& m) { m.newSession(); }))),
        inPalette(
            40,
            inShortcuts({G::sessions, 30,
                         QStringLiteral("Reopen the last closed session (agents resume their conversation)")},
                        onChord(I::reopenClosedSession, QStringLiteral("Reopen Closed Session"), menu, 1,
                                storeRule(CommandInput::recentlyClosed,
                                          [](const SessionStore& store, const QString& worktree) {
                                              // Asks about the same worktree that the action
                                              // reopens in, so a session closed in another
                                              // worktree does not enable it by itself.
                                              return store.canReopenClosed(worktree);
                                          }),
                                onStore([](SessionStore& store, const QString& worktree) {
                                    store.reopenClosed(worktree, true);
                                })))),
        inPalette(
            130,
            inShortcuts(
                {G::terminal, 40, QStringLiteral("Send the selected text to the agent, in a code block")},
                onChord(I::sendSelectionToAgent, QStringLiteral("Send Selection to Agent"), menu, 1,
                        // The selected text of the active session.
                        modelRule(activeSessionInputs | CommandInput::readWhenAsked,
                                  [](const Model& m) {
                                      // The selection is kept in the review state and not in the
                                      // session store, so this uses modelRule directly.
                                      return ReviewState::of(m).terminalSelection().has_value();
                                  }),
                        onModel([](Model& m) { m.sendSelectionToAgent(); })))),
        inPalette(
            50, inShortcuts({G::panes, 10, QStringLiteral("Split right")},
                            onChord(I::splitRight, QStringLiteral("Split Right"), menu, 2, anyActiveSession(),
                                    onStore([](SessionStore& store, const QString& worktree) {
                                        // The axis is the one along which the panes are lined up:
                                        // horizontal puts the new one beside the old, vertical
                                        // puts it below.
                                        store.split(PaneAxis::horizontal, worktree, true);
                                    })))),
        inPalette(60,
                  inShortcuts({G::panes, 20, QStringLiteral("Split down")},
                              onChord(I::splitDown, QStringLiteral("Split Down"), menu, 2, anyActiveSession(),
                                      onStore([](SessionStore& store, const QString& worktree) {
                                          store.split(PaneAxis::vertical, worktree, true);
                                      })))),
        inPalette(100, inShortcuts({G::sessions, 40, QStringLiteral("Previous or next tab")},
                                   tabStep(I::previousTab, QStringLiteral("Previous Session"), -1,
                                           QStringLiteral("Previous Tab")))),
        inPalette(90, inShortcuts({G::sessions, 40}, tabStep(I::nextTab, QStringLiteral("Next Session"), 1,
                                                             QStringLiteral("Next Tab")))),
        inPalette(80, inShortcuts({G::panes, 30, QStringLiteral("Previous or next pane")},
                                  onChord(I::previousPane, QStringLiteral("Previous Pane"), menu, 4,
                                          severalPanesShown(),
                                          onStore([](SessionStore& store, const QString& worktree) {
                                              // Steps through the panes in the store's order,
                                              // unlike the four directional commands, which pass a
                                              // direction on screen.
                                              store.cyclePane(-1, worktree);
                                          })))),
        inPalette(70,
                  inShortcuts({G::panes, 30},
                              onChord(I::nextPane, QStringLiteral("Next Pane"), menu, 4, severalPanesShown(),
                                      onStore([](SessionStore& store, const QString& worktree) {
                                          store.cyclePane(1, worktree);
                                      })))),
        paneMove(I::paneLeft, QStringLiteral("Pane on the Left"), PaneDirection::left),
        paneMove(I::paneRight, QStringLiteral("Pane on the Right"), PaneDirection::right),
        paneMove(I::paneUp, QStringLiteral("Pane Above"), PaneDirection::up),
        paneMove(I::paneDown, QStringLiteral("Pane Below"), PaneDirection::down),
        {.id = I::zoomPane,
         .title = QStringLiteral("Maximize Pane"),
         .menu = menu,
         .group = 4,
         .isEnabled = storeRule(activeSessionInputs,
                                [](const SessionStore& store, const QString& worktree) {
                                    // Uses the count of all panes and not the rule for visible
                                    // ones: while a pane is maximized the command must stay
                                    // enabled, or the others could not be brought back with it.
                                    return paneCount(store, worktree) > 1;
                                }),
         .run = onStore([](SessionStore& store, const QString& worktree) { store.toggleZoom(worktree); }),
         .heard = Heard::byMonitor,
         .paletteTitle = QStringLiteral("Maximize or Restore Pane"),
         .liveTitle = {[](const Model* m) {
                           // Without a model there is no tab, and the title falls back to
                           // maximizing. The same happens when the worktree has no current tab.
                           const std::optional<TerminalTab> tab =
                               m ? SessionStore::of(*m).currentTab(WorktreeState::of(*m).selectedPath())
                                 : std::nullopt;
                           return tab && tab->zoomed ? QStringLiteral("Restore Panes")
                                                     : QStringLiteral("Maximize Pane");
                       },
                       activeSessionInputs},
         .paletteRank = 110,
         .shortcut = {G::panes, 50, QStringLiteral("Maximize or restore the pane")}},
    };
    // Runs from 0 to 8, the range tabNumber expects: eight numbered tabs and the last one.
    for (int index = 0; index < 9; ++index)
        commands.append(tabNumber(index));
    commands += {
        inPalette(10, openSession(I::newShellSession, QObject::tr("New Shell Session"), SessionKind::shell)),
        inPalette(20, openSession(I::newClaudeSession, QObject::tr("New Claude Code Session"),
                                  SessionKind::claude)),
        inPalette(30, openSession(I::newCodexSession, QObject::tr("New Codex Session"), SessionKind::codex)),
        {.id = I::restartSession,
         .title = QObject::tr("Restart Session"),
         .isEnabled = anyActiveSession(),
         .run = onStore([](SessionStore& store, const QString& worktree) {
             // Looked up again when the command runs, since the session that enabled it may have
             // ended by then; without one nothing happens.
             if (const auto session = store.activeSession(worktree)) session->restart();
         }),
         .paletteRank = 120},
    };
    return commands;
}

} // namespace corvask
