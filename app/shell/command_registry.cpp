/*
 * Joins the rows of the four command tables into one list, built on first use and kept until exit,
 * and answers lookups from it. The id index, the palette order and the joined inputs are each
 * worked out once through all(), which also marks the table as read, so a command has to be added
 * before any of them is asked for. The rest are the small builders that the tables make their
 * rules, actions and rows from.
 */
#include "app/shell/command_registry.h"

#include "app/model/front_repository.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/shell/command_tables.h"
#include "app/ui/key_chords.h"

#include <QHash>

#include <algorithm>

namespace corvask {

namespace {

// A command is heard on its own chord, where the key table has one, unless its row names another's.
Command heardOnItsChord(Command command) {
    // Close Window names Close Session's chord in its row and so keeps it. A row with neither a
    // named chord nor an entry in the key table stays without one.
    if (!command.chord && KeyChords::has(command.id)) command.chord = command.id;
    return command;
}

QList<Command>& table() {
    static QList<Command> commands = [] {
        QList<Command> made;
        // The sum is a temporary list, so its rows can be moved out. Its order becomes the table's
        // order, which decides which of two commands on one chord is tried first.
        for (Command& command : CommandTables::program() + CommandTables::sessions() +
                                    CommandTables::review() + CommandTables::repository())
            made.append(heardOnItsChord(std::move(command)));
        return made;
    }();
    return commands;
}

// The palette, the shortcuts window and the index keep what they made of the first read.
bool tableRead = false;

} // namespace

const QList<Command>& CommandRegistry::all() {
    tableRead = true;
    return table();
}

void CommandRegistry::addBeforeUse(Command command) {
    Q_ASSERT(!tableRead);
    // Appending can move the list's storage, so no reference from command() may be held yet.
    table().append(heardOnItsChord(std::move(command)));
}

// Every id asked for needs a row. If two rows had the same id the later would be found, as insert
// replaces the earlier position.
const Command& CommandRegistry::command(ActionId id) {
    static const QHash<ActionId, qsizetype> index = [] {
        QHash<ActionId, qsizetype> made;
        for (qsizetype at = 0; at < all().size(); ++at)
            made.insert(all()[at].id, at);
        return made;
    }();
    Q_ASSERT(index.contains(id));
    return all()[index.value(id)];
}

const QList<ActionId>& CommandRegistry::paletteOrder() {
    static const QList<ActionId> order = [] {
        QList<const Command*> listed;
        for (const Command& command : all())
            if (command.paletteRank > 0) listed.append(&command);
        // Stable, so equal ranks keep their table order. Keyboard Shortcuts at 530 comes before
        // Settings at 540, though its row stands later in the table.
        std::stable_sort(listed.begin(), listed.end(),
                         [](const Command* a, const Command* b) { return a->paletteRank < b->paletteRank; });
        QList<ActionId> ids;
        for (const Command* command : listed)
            ids.append(command->id);
        return ids;
    }();
    return order;
}

CommandContext CommandRegistry::front(QWidget* window) {
    return {FrontRepository::shared().model(), window};
}

bool CommandRegistry::isEnabled(ActionId id, const CommandContext& context) {
    return command(id).isEnabled(context);
}

CommandInputs CommandRegistry::inputs() {
    static const CommandInputs read = [] {
        CommandInputs made;
        for (const Command& command : all())
            made |= command.inputs();
        return made;
    }();
    return read;
}

QList<QMetaObject::Connection> CommandRegistry::followInputs(RepositoryModel* model, QObject* receiver,
                                                             const std::function<void()>& changed,
                                                             CommandInputs also) {
    return followCommandInputs(inputs() | also, model, receiver, changed);
}

void startMainActorTask(RepositoryModel& model,
                        const std::function<QCoro::Task<>(RepositoryModel& model)>& operation) {
    // A dropped task runs on to its end on its own.
    QCoro::Task<> running = operation(model);
}

bool CommandTables::always(const CommandContext&) {
    return true;
}

bool CommandTables::hasModel(const CommandContext& context) {
    return context.model != nullptr;
}

CommandTables::Rule CommandTables::modelRule(CommandInputs reads,
                                             std::function<bool(const RepositoryModel& model)> test) {
    // The null check comes first, so the test can take a reference. The rule has to name in reads
    // whatever the test looks at, or followers are not told when its answer changes.
    return {[test = std::move(test)](const CommandContext& context) {
                return context.model && test(*context.model);
            },
            reads};
}

CommandTables::Action CommandTables::onModel(std::function<void(RepositoryModel& model)> act) {
    return [act = std::move(act)](const CommandContext& context) {
        if (context.model) act(*context.model);
    };
}

Command CommandTables::inPalette(int rank, Command command) {
    command.paletteRank = rank;
    return command;
}

Command CommandTables::inShortcuts(ShortcutLine line, Command command) {
    command.shortcut = std::move(line);
    return command;
}

Command CommandTables::onChord(ActionId id, const QString& title, MenuId menu, int group, Rule rule,
                               Action action) {
    // The chord is left unset here; heardOnItsChord fills it in from the id when the table is
    // built.
    return {.id = id,
            .title = title,
            .menu = menu,
            .group = group,
            .isEnabled = std::move(rule),
            .run = std::move(action),
            .heard = Heard::byMonitor};
}

bool CommandTables::stagingShown(const RepositoryModel& model) {
    // A further condition here needs its input added to stagingInputs as well.
    return !ReviewState::of(model).showsReviewPart() && !ReviewState::of(model).ignoresWhitespace();
}

CommandTables::Action CommandTables::task(QCoro::Task<> (RepositoryModel::*operation)()) {
    return onModel([operation](RepositoryModel& model) {
        // This lambda is no coroutine itself: it only returns the task of the member function, so
        // its capture is not needed once the operation suspends.
        startMainActorTask(model, [operation](RepositoryModel& target) { return (target.*operation)(); });
    });
}

} // namespace corvask
