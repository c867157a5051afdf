#pragma once

#include "app/shell/command.h"

#include <QCoroTask>
#include <QList>

namespace corvask {

// The registry's commands by subject, and the pieces their rules and actions are made of.
namespace CommandTables {

// File, Edit, View and Help.
QList<Command> program();
// The Session menu and the palette's session commands.
QList<Command> sessions();
// The Review menu and the palette's review commands.
QList<Command> review();
// The palette's branch, staging, stash and remote commands.
QList<Command> repository();

using Rule = Reading<bool(const CommandContext& context)>;
using Action = std::function<void(const CommandContext& context)>;

bool always(const CommandContext& context);
bool hasModel(const CommandContext& context);
// A rule of the model that reads `reads`; false without one.
Rule modelRule(CommandInputs reads, std::function<bool(const RepositoryModel& model)> test);
// An action on the model; nothing without one.
Action onModel(std::function<void(RepositoryModel& model)> act);
// Whether the changes are shown as parts whose lines can be staged one by one.
bool stagingShown(const RepositoryModel& model);
// What it reads: the scope (kept in the record, per worktree), the round on show and the whitespace.
inline constexpr CommandInputs stagingInputs =
    CommandInput::record | CommandInput::worktree | CommandInput::roundView | CommandInput::ignoresWhitespace;
// What a worktree's active session, and the tabs around it, read.
inline constexpr CommandInputs activeSessionInputs =
    CommandInput::worktree | CommandInput::sessions | CommandInput::tabs | CommandInput::selectedSession;
// A command of a menu on its own chord, which the monitor takes.
Command onChord(ActionId id, const QString& title, MenuId menu, int group, Rule rule, Action action);
// The command, listed in the palette at `rank`.
Command inPalette(int rank, Command command);
// The command, shown on `line` of the shortcuts window.
Command inShortcuts(ShortcutLine line, Command command);
// An action that starts an operation of the model and returns at once.
Action task(QCoro::Task<> (RepositoryModel::*operation)());

} // namespace CommandTables

} // namespace corvask
