#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/common/commit_actions.h"
#include "kit/history/commit.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QMenu;

namespace corvask {

class RepositoryState;

// The actions on one commit of the history, built from the model values of the moment it opens: the
// context menu of a log row, and the commit pane's "More commit actions". An item starts one
// repository operation, changes the comparison, or names a sheet over the history pane.
class CommitMenu {
  public:
    struct Item {
        enum class Kind : quint8 { action, divider };
        Kind kind = Kind::action;
        QString title;
        QString subtitle; // a second line, for an item that says why it cannot be chosen
        bool enabled = true;
        QString toolTip;
        std::function<void()> action;
    };

    CommitMenu(RepositoryState* model, Commit commit, CommitActions actions,
               std::function<void()> newBranch = {}, std::function<void()> newWorktree = {});

    QList<Item> items() const;
    // Adds the items to a menu; the menu shows their help texts.
    void addTo(QMenu* menu) const;

  private:
    RepositoryPointer model;
    Commit commit;
    CommitActions actions;
    std::function<void()> newBranch;
    std::function<void()> newWorktree;
};

} // namespace corvask
