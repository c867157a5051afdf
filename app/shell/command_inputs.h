#pragma once

#include <QFlags>
#include <QList>
#include <QMetaObject>

#include <functional>

class QObject;

namespace corvask {

class RepositoryModel;

// What a command's rule, live title or check reads; each announced by one signal, so menus and the
// palette follow what their rows read and nothing else.
enum class CommandInput : quint32 {
    worktree = 1U << 0, // the selected worktree
    worktrees = 1U << 1,
    changes = 1U << 2,
    // Whether the changes on show are the scope's own, not the last scope's awaiting a refresh.
    changesAreCurrent = 1U << 3,
    stashCount = 1U << 4,
    canUndoLastCommit = 1U << 5,
    tracking = 1U << 6,
    // Notes, rounds, viewed marks, scopes and discards.
    record = 1U << 7,
    roundView = 1U << 8,
    reviewing = 1U << 9,
    hidesTerminal = 1U << 10,
    showsHistory = 1U << 11,
    lineSelection = 1U << 12,
    focusedFile = 1U << 13,
    focusedHunk = 1U << 14,
    collapsedFiles = 1U << 15,
    ignoresWhitespace = 1U << 16,
    sessions = 1U << 17,
    tabs = 1U << 18,
    selectedSession = 1U << 19,
    recentlyClosed = 1U << 20,
    wrapLines = 1U << 21,
    // Nothing announces it, so it is read afresh whenever asked: as a menu opens, as the palette
    // lists its rows, as a chord is pressed.
    readWhenAsked = 1U << 22,
};
Q_DECLARE_FLAGS(CommandInputs, CommandInput)
Q_DECLARE_OPERATORS_FOR_FLAGS(CommandInputs)

// Calls `changed` whenever one of `inputs` is announced; without a model only the settings' inputs
// are. The connections end with `receiver` or when disconnected.
QList<QMetaObject::Connection> followCommandInputs(CommandInputs inputs, RepositoryModel* model,
                                                   QObject* receiver, const std::function<void()>& changed);

} // namespace corvask
