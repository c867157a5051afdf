/*
 * Decides which actions a commit gets at this moment and turns them into entries of a QMenu.
 * items() reads the repository's state once and builds plain values whose closures do the work
 * later; addTo() calls it and makes a separator, a two-line widget or an ordinary action of each
 * value. The closures hold copies of the commit and the actions and a weak pointer to the history,
 * so they don't depend on the CommitMenu that built them. What can't apply is either left out or
 * shown disabled, depending on the action.
 */
#include "app/views/history/commit_menu.h"

#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/ui/font.h"
#include "kit/history/bisect_status.h"
#include "kit/history/pending_operation.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace corvask {

namespace {

CommitMenu::Item divider() {
    CommitMenu::Item item;
    item.kind = CommitMenu::Item::Kind::divider;
    return item;
}

CommitMenu::Item action(QString title, std::function<void()> run, bool enabled = true, QString toolTip = {}) {
    CommitMenu::Item item;
    item.title = std::move(title);
    item.action = std::move(run);
    item.enabled = enabled;
    item.toolTip = std::move(toolTip);
    return item;
}

// A disabled item of two lines, standing in for a menu item with a subtitle; its text starts where
// the texts of the menu's other items start.
QWidgetAction* twoLineItem(QMenu* menu, const QString& title, const QString& subtitle) {
    // The menu is the parent of the action, and the action takes over the box with
    // setDefaultWidget, so neither needs deleting here.
    auto* item = new QWidgetAction(menu);
    auto* box = new QWidget(menu);
    QStyleOptionMenuItem option;
    option.initFrom(menu);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    const int margin = menu->style()->pixelMetric(QStyle::PM_MenuHMargin, &option, menu) +
                       menu->style()->pixelMetric(QStyle::PM_MenuPanelWidth, &option, menu);
    // The left edge adds up the style's own metrics: with a horizontal margin of 2, a panel width
    // of 1 and small icons of 16, the text starts at 3 + 26 = 29 pixels.
    const int indent = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, &option, menu) + 10;
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(margin + indent, 3, 24, 4);
    lines->setSpacing(0);
    auto* first = new QLabel(title, box);
    // A QLabel detects rich text by default; plain text keeps any markup in the string literal.
    first->setTextFormat(Qt::PlainText);
    auto* second = new QLabel(subtitle, box);
    second->setTextFormat(Qt::PlainText);
    second->setFont(Font::style(TextStyle::caption));
    lines->addWidget(first);
    lines->addWidget(second);
    // Disabling the box draws its labels as disabled, and disabling the action below keeps the
    // entry from being triggered.
    box->setEnabled(false);
    item->setDefaultWidget(box);
    item->setEnabled(false);
    return item;
}

} // namespace

CommitMenu::CommitMenu(RepositoryState* model, Commit commit, CommitActions actions,
                       std::function<void()> newBranch, std::function<void()> newWorktree)
    : model(model), commit(std::move(commit)), actions(std::move(actions)), newBranch(std::move(newBranch)),
      newWorktree(std::move(newWorktree)) {}

QList<CommitMenu::Item> CommitMenu::items() const {
    HistoryModel* history = HistoryModel::of(*model);
    // Becomes null when the history is destroyed, so an item triggered after that does nothing.
    const QPointer<HistoryModel> guard(history);
    // A reference into the history, good only while this method runs; the closures don't capture
    // it.
    const std::optional<Commit>& selected = history->selectedCommit();
    const bool headScope = history->scope().kind() == HistoryModel::Scope::Kind::head;
    const bool detached = !BranchState::of(*model).branch().has_value();
    // Without a branch the titles fall back to "HEAD", as in "Reset HEAD to Here…".
    const QString branch = BranchState::of(*model).branch().value_or(QStringLiteral("HEAD"));
    const bool pending = HistoryState::of(*model).pendingOperation().has_value();
    const bool hasParent = !commit.parents.isEmpty();
    // Local copies, because a lambda that used the members would capture this and need the
    // CommitMenu to outlive the open menu.
    const Commit target = commit;
    const CommitActions run = actions;
    // The sheet is built now, but reaches the history only when the returned closure runs, so
    // building the menu changes nothing.
    const auto setSheet = [guard](BranchSheet sheet) {
        return [guard, sheet = std::move(sheet)] {
            if (guard) guard->setSheet(sheet);
        };
    };

    QList<Item> list;
    list << action(QStringLiteral("Review Changes Since"), [run, target] { run.reviewSinceCommit(target); });
    // Offered only when another commit is selected; the title names that one, while the closure
    // passes this menu's commit.
    if (selected && selected->hash != commit.hash)
        list << action(QStringLiteral("Compare with %1").arg(selected->shortHash()), [guard, target] {
            if (guard) guard->compare(target);
        });
    list << divider();
    list << action(QStringLiteral("Copy Hash"), [run, target] { run.copy(target); });
    list << action(QStringLiteral("Open on GitHub"), [run, target] { run.openCommitPage(target); });
    list << action(QStringLiteral("Save as Patch\u2026"),
                   [run, target] { run.savePatch(CommitSelection::one(target)); });
    list << divider();
    if (hasParent) {
        list << action(QStringLiteral("Revert\u2026"),
                       setSheet(BranchSheet::commit(CommitOperation::revert, CommitSelection::one(target))));
        // Left out in the head scope and for merges, but only disabled on a detached HEAD. A merge
        // listed in another scope thus gets Revert and no Cherry-pick.
        if (!headScope && !commit.isMerge())
            list << action(
                QStringLiteral("Cherry-pick onto %1\u2026").arg(branch),
                setSheet(BranchSheet::commit(CommitOperation::cherryPick, CommitSelection::one(target))),
                !detached);
    } else {
        // The empty function and the false flag make this an explanation only; its subtitle is
        // what sends it to twoLineItem() in addTo().
        Item first = action(QStringLiteral("Revert\u2026"), {}, false);
        first.subtitle = QStringLiteral("The first commit has nothing before it");
        list << first;
    }
    // Both callbacks are needed: a caller that passes just one gets neither item, nor the divider.
    if (newBranch && newWorktree) {
        list << divider();
        list << action(QStringLiteral("New Branch Here\u2026"), newBranch);
        list << action(QStringLiteral("New Worktree Here\u2026"), newWorktree);
    }
    if (headScope)
        list << action(QStringLiteral("Interactive Rebase from Here\u2026"),
                       setSheet(BranchSheet::interactiveRebase(target)), !detached,
                       QStringLiteral("Reorder, reword, squash, or drop the commits after this one"));
    list << action(
        QStringLiteral("New Tag Here\u2026"),
        setSheet(BranchSheet::newTag(commit.hash, commit.shortHash() + QLatin1Char(' ') + commit.subject)));
    // A running bisect or a missing parent removes the item, whereas a pending operation leaves it
    // visible and disabled.
    if (headScope && !HistoryState::of(*model).bisect() && hasParent)
        list << action(
            QStringLiteral("Bisect: Good Here, Bad at HEAD"), [run, target] { run.startBisect(target); },
            !pending,
            QStringLiteral("Find the commit after this one that brought a problem in, by testing "
                           "commits halfway between"));
    list << divider();
    // Unlike the rebase, this stays enabled on a detached HEAD; only a pending operation disables
    // it.
    list << action(
        QStringLiteral("Reset %1 to Here\u2026").arg(branch), setSheet(BranchSheet::reset(target)), !pending,
        QStringLiteral("Move the branch to this commit, keeping or throwing away the changes of the "
                       "commits it leaves"));
    return list;
}

void CommitMenu::addTo(QMenu* menu) const {
    // QMenu shows no tooltips unless told to, and the help texts set below would stay hidden.
    menu->setToolTipsVisible(true);
    for (const Item& item : items()) {
        if (item.kind == Item::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        // A subtitle decides the form of the entry: the item's enabled flag, tooltip and action
        // are not read on this path, since twoLineItem() always returns a disabled entry.
        if (!item.subtitle.isEmpty()) {
            menu->addAction(twoLineItem(menu, item.title, item.subtitle));
            continue;
        }
        // A branch name is data: an "&" in it is no mnemonic.
        QAction* added = menu->addAction(QString(item.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        added->setEnabled(item.enabled);
        if (!item.toolTip.isEmpty()) added->setToolTip(item.toolTip);
        // With the menu as context object the connection, and the closure it holds, ends when the
        // menu is destroyed.
        if (item.action) QObject::connect(added, &QAction::triggered, menu, item.action);
    }
}

} // namespace corvask
