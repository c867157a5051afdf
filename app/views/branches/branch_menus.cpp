/*
 * Fills the context menus of local branches, of remote branches and tags, and of stashes. Entries
 * that end in an ellipsis hand a BranchSheet to the history model, and the other clickable ones
 * act at once. The actions run after the filling function has returned, so they copy the name, ref
 * or stash they need, but they hold the model and the history by reference: both must still exist
 * when an entry is triggered.
 */
#include "app/views/branches/branch_menus.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/worktree_operations.h"

#include <QFileInfo>
#include <QMenu>

namespace corvask {

namespace {

// Names come from git: in a menu an ampersand is a mnemonic unless doubled.
QString plain(QString text) {
    // The text is taken by value, so only the label gets doubled ampersands: "a&b" is shown from
    // "a&&b", while the actions keep the plain name.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A disabled entry serves as a line of explanation that cannot be clicked.
void info(QMenu& menu, const QString& text) {
    menu.addAction(text)->setEnabled(false);
}

} // namespace

namespace BranchMenus {

// Three cases shape this menu: the branch is current here, checked out in another worktree, or not
// checked out. They decide how it can be opened and whether it can be deleted.
void fillLocal(QMenu& menu, RepositoryState& model, HistoryModel& history, const BranchRef& ref) {
    const QString name = ref.name;
    // With no current branch the optional is empty and equals no name, so this is false.
    const bool current = BranchState::of(model).branch() == name;
    const std::optional<Worktree> worktree = BranchState::of(model).worktreeForBranch(name);
    // Only for labels: without a current branch they read "Merge into HEAD".
    const QString head = BranchState::of(model).branch().value_or(QStringLiteral("HEAD"));
    // As the context object it ties the connections to its lifetime: once it is destroyed, the
    // entries no longer call their lambdas.
    QObject* context = &BranchState::of(model);

    // Tested before the worktree, so the current branch gets a note even if a worktree is found
    // for it too.
    if (current) {
        info(menu, QObject::tr("Checked out in this worktree"));
    } else if (worktree) {
        const QString path = worktree->path;
        // The label shows only the last part of the path, but the action selects by the full path.
        // The task is a local of the lambda, so nothing here waits for its result.
        menu.addAction(
            QObject::tr("Show %1").arg(plain(QFileInfo(path).fileName())), context,
            [&model, path] { QCoro::Task<> selecting = WorktreeOperations::of(model).selectWorktree(path); });
    } else {
        menu.addAction(QObject::tr("Switch to %1\u2026").arg(plain(name)), context,
                       [&history, name] { history.setSheet(BranchSheet::switchTo(name)); });
        menu.addAction(QObject::tr("Open in New Worktree"), context, [&model, name] {
            QCoro::Task<bool> creating = WorktreeOperations::of(model).createWorktreeForBranch(name);
        });
    }
    menu.addAction(QObject::tr("New Branch from %1\u2026").arg(plain(name)), context,
                   [&history, name] { history.setSheet(BranchSheet::newBranch(name, name)); });
    menu.addSeparator();
    // Without remotes the submenu is left out instead of being shown empty.
    if (!BranchState::of(model).remoteNames().isEmpty()) {
        QMenu* pushTo = menu.addMenu(QObject::tr("Push to"));
        for (const QString& remote : BranchState::of(model).remoteNames())
            pushTo->addAction(plain(remote), context, [&model, name, remote] {
                QCoro::Task<> pushing = BranchOperations::of(model).pushBranch(name, remote);
            });
    }
    if (current) {
        menu.addAction(QObject::tr("Open Pull Request on GitHub"), context, [&model] {
            QCoro::Task<> opening = BranchOperations::of(model).openPullRequestPage();
        });
    } else {
        QAction* merge = menu.addAction(QObject::tr("Merge into %1\u2026").arg(plain(head)), context,
                                        [&history, name] { history.setSheet(BranchSheet::merge(name)); });
        // Both names go into one arg call, so a "%2" within the first name is not taken for a
        // placeholder.
        QAction* rebase =
            menu.addAction(QObject::tr("Rebase %1 onto %2\u2026").arg(plain(head), plain(name)), context,
                           [&history, name] { history.setSheet(BranchSheet::rebase(name)); });
        // Merging and rebasing act on the current branch, so both entries stay visible but
        // disabled when there is none.
        merge->setEnabled(BranchState::of(model).branch().has_value());
        rebase->setEnabled(BranchState::of(model).branch().has_value());
    }
    menu.addSeparator();
    menu.addAction(QObject::tr("Rename\u2026"), context,
                   [&history, name] { history.setSheet(BranchSheet::rename(name)); });
    menu.addAction(QObject::tr("Copy Name"), context,
                   [&model, name] { BranchOperations::of(model).copyBranchName(name); });
    menu.addSeparator();
    // Deleting is offered only if no worktree has the branch checked out; otherwise a note gives
    // the reason.
    if (!current && !worktree) {
        menu.addAction(QObject::tr("Delete\u2026"), context,
                       [&history, name] { history.setSheet(BranchSheet::delete_(name)); });
    } else {
        info(menu, QObject::tr("Checked out, so it cannot be deleted"));
    }
}

// Expects a remote branch or a tag: any ref that is not remote gets the tag entries, so a local
// branch belongs in fillLocal.
void fillOther(QMenu& menu, RepositoryState& model, HistoryModel& history, const BranchRef& ref) {
    const QString name = ref.name;
    const QString head = BranchState::of(model).branch().value_or(QStringLiteral("HEAD"));
    QObject* context = &BranchState::of(model);
    const bool remote = ref.kind == BranchRef::Kind::remote;
    // The label shows the local name, but the sheet receives the whole ref.
    if (remote)
        menu.addAction(QObject::tr("Check Out as %1\u2026").arg(plain(ref.localName())), context,
                       [&history, ref] { history.setSheet(BranchSheet::track(ref)); });
    menu.addAction(QObject::tr("New Branch from %1\u2026").arg(plain(name)), context,
                   [&history, name] { history.setSheet(BranchSheet::newBranch(name, name)); });
    menu.addSeparator();
    if (!remote) {
        menu.addAction(QObject::tr("Push to origin"), context,
                       [&model, name] { QCoro::Task<> pushing = BranchOperations::of(model).pushTag(name); });
        menu.addAction(QObject::tr("Delete\u2026"), context,
                       [&history, ref] { history.setSheet(BranchSheet::deleteTag(ref)); });
    } else {
        QAction* merge = menu.addAction(QObject::tr("Merge into %1\u2026").arg(plain(head)), context,
                                        [&history, name] { history.setSheet(BranchSheet::merge(name)); });
        QAction* rebase =
            menu.addAction(QObject::tr("Rebase %1 onto %2\u2026").arg(plain(head), plain(name)), context,
                           [&history, name] { history.setSheet(BranchSheet::rebase(name)); });
        merge->setEnabled(BranchState::of(model).branch().has_value());
        rebase->setEnabled(BranchState::of(model).branch().has_value());
        menu.addSeparator();
        // Takes the first non-empty piece of the name, as BranchLists::derive does for its title:
        // "origin/fix/login" gives "origin". The general wording remains if there is no such
        // piece.
        QString remoteName = QObject::tr("the remote");
        for (const QStringView piece : QStringView(name).split(QLatin1Char('/')))
            if (!piece.isEmpty()) {
                remoteName = piece.toString();
                break;
            }
        menu.addAction(QObject::tr("Delete from %1\u2026").arg(plain(remoteName)), context,
                       [&history, ref] { history.setSheet(BranchSheet::deleteRemoteBranch(ref)); });
    }
    menu.addSeparator();
    menu.addAction(QObject::tr("Copy Name"), context,
                   [&model, name] { BranchOperations::of(model).copyBranchName(name); });
}

// Apply and Pop run the same operation and differ only in its last argument. The entries that open
// sheets come from fillStashSheets.
void fillStash(QMenu& menu, RepositoryState& model, HistoryModel& history, const Stash& stash) {
    QObject* context = &BranchState::of(model);
    menu.addAction(QObject::tr("Apply"), context, [&model, stash] {
        QCoro::Task<> applying = BranchOperations::of(model).applyStash(stash, false);
    });
    menu.addAction(QObject::tr("Pop"), context, [&model, stash] {
        QCoro::Task<> popping = BranchOperations::of(model).applyStash(stash, true);
    });
    menu.addSeparator();
    fillStashSheets(menu, history, stash);
}

// Needs no RepositoryState, so a caller that has only the history can offer these entries alone.
// For the same reason the history itself is the context object here.
void fillStashSheets(QMenu& menu, HistoryModel& history, const Stash& stash) {
    menu.addAction(QObject::tr("New Branch from Stash\u2026"), &history,
                   [&history, stash] { history.setSheet(BranchSheet::stashBranch(stash)); });
    menu.addSeparator();
    menu.addAction(QObject::tr("Drop\u2026"), &history,
                   [&history, stash] { history.setSheet(BranchSheet::dropStash(stash)); });
}

} // namespace BranchMenus

} // namespace corvask
