/*
 * Builds the rows for the File, Edit, View and Help menus, each tying an id to its title, its
 * place, a rule for when it is enabled and an action. The registry calls program() once and keeps
 * the rows, so the actions look up the program object, the model or the window at the time they
 * run, not when the row is made. Small wrappers fit the different kinds of action to one
 * signature. Close Session and Close Window share a chord and work as a pair, and Undo draws its
 * rule, its title and its action from the same list of discards.
 */
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "app/platform/updater.h"
#include "app/sessions/session_store.h"
#include "app/shell/about_box.h"
#include "app/shell/app_commands.h"
#include "app/shell/clone_request.h"
#include "app/shell/command_tables.h"
#include "app/shell/corvask_app.h"
#include "app/shell/terminal_commands.h"
#include "app/ui/alerts.h"
#include "kit/review/discard_record.h"

namespace corvask {

namespace {

using I = ActionId;
using G = ShortcutsGroupId;
using namespace CommandTables;

// An action of the program object; nothing while there is none.
Action onApp(std::function<void(CorvaskApp& app)> act) {
    // The instance is asked for on each run. The rows outlive any one moment of the program, so a
    // pointer captured while the table is built could be null or out of date by the time the
    // command is chosen.
    return [act = std::move(act)](const CommandContext&) {
        if (CorvaskApp* app = CorvaskApp::instance()) act(*app);
    };
}

Action plain(std::function<void()> act) {
    // The context is dropped, so the action does the same whichever window is in front and whether
    // or not there is a model.
    return [act = std::move(act)](const CommandContext&) { act(); };
}

// A terminal item on its own chord, which the menu's shortcut hears.
Command terminalItem(ActionId id, const QString& title, MenuId menu, int group, std::function<void()> act) {
    // Leaves heard at its default, which is what hands the chord to the menu's shortcut. Bigger
    // needs Heard::byMonitorAnywhere and is therefore written out in full below, while Smaller and
    // Actual Size use this helper.
    return {.id = id,
            .title = title,
            .menu = menu,
            .group = group,
            .isEnabled = always,
            .run = plain(std::move(act))};
}

// The worktree's discards are kept in the record, which announces each one kept or undone.
constexpr CommandInputs discardsInputs = CommandInput::record | CommandInput::worktree;

} // namespace

QList<Command> CommandTables::program() {
    const MenuId file = MenuId::file;
    const MenuId edit = MenuId::edit;
    const MenuId view = MenuId::view;
    const MenuId help = MenuId::help;
    // The order of the rows matters where a chord is shared: Close Session has to stand before
    // Close Window, because the first enabled command acts. The fields are designated
    // initialisers, which C++ wants in the order the struct declares them; a field left out keeps
    // its default.
    return {
        {.id = I::newRepository,
         .title = QStringLiteral("New Repository…"),
         .menu = file,
         .isEnabled = always,
         .run = onApp([](CorvaskApp& app) { AppCommands::newRepository(&app); }),
         .shortcut = {G::window, 20, QStringLiteral("Make a new repository")}},
        {.id = I::openRepository,
         .title = QStringLiteral("Open Repository…"),
         .menu = file,
         .isEnabled = always,
         .run = onApp([](CorvaskApp& app) { AppCommands::openRepository(&app); }),
         .shortcut = {G::window, 30, QStringLiteral("Open a repository")}},
        {.id = I::cloneRepository,
         .title = QStringLiteral("Clone Repository…"),
         .menu = file,
         // The welcome window, with its clone sheet, comes up from any window.
         .isEnabled = {[](const CommandContext&) {
                           // Either one is enough, so the action below does not go through onApp:
                           // that would do nothing without a program object, even with a sheet at
                           // hand. It passes the instance on as it is, null included.
                           return CorvaskApp::instance() != nullptr || CloneRequest::shared().hasSheet();
                       },
                       CommandInput::readWhenAsked},
         .run = [](const CommandContext&) { AppCommands::cloneRepository(CorvaskApp::instance()); }},
        // The chord reaches it through the monitor; with no session to close it goes on to Close
        // Window.
        {.id = I::closeSession,
         .title = QStringLiteral("Close Session"),
         .menu = file,
         .isEnabled = modelRule(activeSessionInputs,
                                [](const RepositoryModel& m) {
                                    // The session is looked up by the path of the selected
                                    // worktree, so the answer changes with the selection as well
                                    // as with the sessions; activeSessionInputs covers both. With
                                    // no model or no active session the rule is false, and the
                                    // shared chord falls through to Close Window.
                                    return SessionStore::of(m).activeSession(
                                               WorktreeState::of(m).selectedPath()) != nullptr;
                                }),
         .run = [](const CommandContext& context) { AppCommands::closeSession(context.model); },
         .heard = Heard::byMonitor,
         .shortcut = {G::sessions, 20,
                      QStringLiteral("Close the focused pane, or its tab with the last pane")}},
        {.id = I::applyPatch,
         .title = QStringLiteral("Apply Patch…"),
         .menu = file,
         .group = 1,
         .isEnabled = [](const CommandContext& context) { return AppCommands::canApplyPatch(context.model); },
         .run = [](const CommandContext& context) { AppCommands::applyPatch(context.model); }},
        {.id = I::welcomeWindow,
         .title = QStringLiteral("Welcome Window"),
         .menu = file,
         .group = 2,
         .isEnabled = always,
         .run = onApp([](CorvaskApp& app) { app.showWelcome(); }),
         .shortcut = {G::window, 40, QStringLiteral("Welcome window")}},
        {.id = I::settings,
         .title = QStringLiteral("Settings…"),
         .menu = file,
         .group = 3,
         .isEnabled = always,
         .run = onApp([](CorvaskApp& app) { Q_EMIT app.openSettings(); }),
         .paletteTitle = QStringLiteral("Settings"),
         .paletteRank = 540,
         .shortcut = {G::window, 50, QStringLiteral("Settings; Esc closes it")}},
        // Close Session's chord, passed on where no session is to close: every window closes on it,
        // the welcome, Settings and Keyboard Shortcuts windows too. The menu shows the chord once.
        {.id = I::closeWindow,
         .title = QStringLiteral("Close Window"),
         .chord = I::closeSession,
         .menu = file,
         .group = 4,
         .isEnabled = always,
         .run =
             [](const CommandContext& context) {
                 // The context can come without a window, as front() defaults it to null; the
                 // command then does nothing, though its rule is always true.
                 if (context.window) context.window->close();
             },
         .heard = Heard::byMonitorAnywhere,
         .chordInMenu = false},
        {.id = I::quit,
         .title = QStringLiteral("Quit"),
         .menu = file,
         .group = 4,
         .isEnabled = always,
         .run = onApp([](CorvaskApp& app) { app.quit(); })},

        // The undo that the discard's toast and the Discarded list offer, for the newest discard.
        {.id = I::undo,
         .title = QStringLiteral("Undo"),
         .menu = edit,
         .group = -1,
         .isEnabled =
             modelRule(discardsInputs,
                       [](const RepositoryModel& m) { return !ReviewState::of(m).discards().isEmpty(); }),
         .run =
             [](const CommandContext& context) {
                 // The rule is not relied on here: the model and the list are both checked again,
                 // so a run with nothing to undo has no effect and first() is never called on an
                 // empty list.
                 if (!context.model) return;
                 // Held by value, so the record passed on stays valid during the call even if
                 // undoing changes the review state's own list.
                 const QList<DiscardRecord> discards = ReviewState::of(*context.model).discards();
                 if (!discards.isEmpty()) context.model->undoDiscard(discards.first());
             },
         .paletteTitle = QStringLiteral("Undo Last Discard"),
         .liveTitle = {[](const RepositoryModel* m) {
                           // The same test as the rule, with the same inputs, so the title and the
                           // enabled state change together. With no model, or with no discards, it
                           // reads plain Undo; with one or more it reads Undo Discard.
                           return m && !ReviewState::of(*m).discards().isEmpty()
                                      ? QStringLiteral("Undo Discard")
                                      : QStringLiteral("Undo");
                       },
                       discardsInputs},
         .standardKey = QKeySequence::Undo},
        inShortcuts({G::terminal, 10, QStringLiteral("Find")},
                    terminalItem(I::find, QStringLiteral("Find…"), edit, 0,
                                 [] { TerminalFindCommands::performFind(1); })),
        inShortcuts({G::terminal, 20, QStringLiteral("Find next or previous")},
                    terminalItem(I::findNext, QStringLiteral("Find Next"), edit, 0,
                                 [] { TerminalFindCommands::performFind(2); })),
        inShortcuts({G::terminal, 20}, terminalItem(I::findPrevious, QStringLiteral("Find Previous"), edit, 0,
                                                    [] { TerminalFindCommands::performFind(3); })),
        inShortcuts({G::terminal, 30, QStringLiteral("Clear the buffer")},
                    terminalItem(I::clearBuffer, QStringLiteral("Clear Buffer"), edit, 1,
                                 [] { TerminalFindCommands::clearBuffer(); })),
        // Heard in every window: the font is every terminal's.
        {.id = I::biggerFont,
         .title = QStringLiteral("Bigger"),
         .menu = view,
         .isEnabled = always,
         .run = plain([] { TerminalFontCommands::bigger(); }),
         .heard = Heard::byMonitorAnywhere,
         .shortcut = {G::terminal, 50, QStringLiteral("Bigger, smaller, or default font size")}},
        inShortcuts({G::terminal, 50}, terminalItem(I::smallerFont, QStringLiteral("Smaller"), view, 0,
                                                    [] { TerminalFontCommands::smaller(); })),
        inShortcuts({G::terminal, 50}, terminalItem(I::actualFontSize, QStringLiteral("Actual Size"), view, 0,
                                                    [] { TerminalFontCommands::actualSize(); })),

        {.id = I::keyboardShortcuts,
         .title = QStringLiteral("Keyboard Shortcuts"),
         .menu = help,
         .isEnabled = always,
         .run = onApp([](CorvaskApp& app) { Q_EMIT app.openShortcuts(); }),
         .paletteRank = 530},
        {.id = I::checkForUpdates,
         .title = QStringLiteral("Check for Updates…"),
         .menu = help,
         .isEnabled = [](const CommandContext&) { return Updater::canCheckForUpdates(); },
         .run = plain([] {
             // The check runs to its answer before anything is shown, and it runs whether or not
             // there is a place to show it.
             const Updater::Answer answer = Updater::checkForUpdates();
             CorvaskApp* app = CorvaskApp::instance();
             // Both the program object and its alerts may be absent; the answer is then dropped
             // without a message.
             if (app && app->alerts()) app->alerts()->inform(answer.message, answer.informative);
         })},
        {.id = I::about,
         .title = QStringLiteral("About Corvask"),
         .menu = help,
         .group = 1,
         .isEnabled = always,
         .run = [](const CommandContext& context) { AboutBox::open(context.window); }},
    };
}

} // namespace corvask
