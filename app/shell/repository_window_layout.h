#pragma once

#include "kit/git/worktree.h"

#include <QList>
#include <QString>

namespace corvask {

// What the repository window shows, worked out from the model's values alone.
namespace RepositoryWindowLayout {

struct Columns {
    bool sessions = false;
    bool history = false;
    bool sidebar = false;
    bool review = false;

    friend bool operator==(const Columns&, const Columns&) = default;
};

// Not reviewing: the sessions alone. Reviewing: the sessions unless the terminal is hidden, then
// the history, or the sidebar with the review column.
Columns columns(bool isReviewing, bool hidesTerminal, bool showsHistory);

// The sessions column's width when a window opens: room for a terminal's lines, and the rest for the
// review or the history beside it.
int preferredSessionsWidth(int windowWidth);

// The repository folder's name.
QString title(const QString& root);

// The selected worktree's branch ("detached HEAD" without one), followed by " · " and its folder's
// name when it is a linked worktree; empty when no listed worktree is the selected path.
QString subtitle(const QList<Worktree>& worktrees, const QString& selectedPath);

// "<title> — <subtitle>", or the title alone.
QString windowTitle(const QString& title, const QString& subtitle);

} // namespace RepositoryWindowLayout

} // namespace corvask
