#pragma once

#include "app/shell/command.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>

namespace corvask {

// Every command of the program: what it is called, its chord, where the menus put it, when it is
// enabled and what it does.
namespace CommandRegistry {

// In menu order within each menu; where two commands share a chord, the first enabled one acts.
const QList<Command>& all();
const Command& command(ActionId id);
// Tests add a command of their own, before anything reads the table.
void addBeforeUse(Command command);
// The commands the palette lists, in its order.
const QList<ActionId>& paletteOrder();
// The context the menus and the monitor act in: the front repository.
CommandContext front(QWidget* window = nullptr);
bool isEnabled(ActionId id, const CommandContext& context);

// What the commands' rules, live titles and checks read, together.
CommandInputs inputs();
// Calls `changed` whenever one of `inputs()` or of `also` changes; the connections end with
// `receiver` or when disconnected.
QList<QMetaObject::Connection> followInputs(RepositoryModel* model, QObject* receiver,
                                            const std::function<void()>& changed, CommandInputs also = {});

} // namespace CommandRegistry

// Starts an operation of the model on the main thread and returns at once; its result is dropped.
void startMainActorTask(RepositoryModel& model,
                        const std::function<QCoro::Task<>(RepositoryModel& model)>& operation);

} // namespace corvask
