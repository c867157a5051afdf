#include "app/model/front_repository.h"
#include "app/model/model_fixture.h"
#include "app/model/worktree_state.h"
#include "app/shell/application_menus.h"
#include "app/shell/command_palette_view.h"
#include "app/shell/command_registry.h"
#include "app/shell/command_tables.h"
#include "app/shell/shortcut_monitor.h"
#include "app/shell/shortcuts_view.h"
#include "app/ui/key_chords.h"
#include "support/widgets_test_main.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

const ActionId tidy = ActionId(int(ActionId::about) + 1);
int tidied = 0;

QAction* reviewItem(QMenuBar& bar, const QString& title) {
    for (QAction* top : bar.actions())
        if (top->text() == ApplicationMenus::title(MenuId::review))
            for (QAction* action : top->menu()->actions())
                if (action->text() == title) return action;
    return nullptr;
}

} // namespace

// A command declared in its row alone reaches every place that lists or hears commands, and its menu
// item follows what its rule reads.
class CommandRowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        // No field hears the commit chord here, so the monitor is free to take it. No other row reads
        // the worktrees, so the menu can only follow them through this row.
        CommandRegistry::addBeforeUse(
            {.id = tidy,
             .title = QStringLiteral("Tidy Worktree"),
             .chord = ActionId::commit,
             .menu = MenuId::review,
             .group = 5,
             .isEnabled = CommandTables::modelRule(
                 CommandInput::worktrees,
                 [](const RepositoryModel& m) { return WorktreeState::of(m).worktrees().size() > 1; }),
             .run = [](const CommandContext&) { ++tidied; },
             .heard = Heard::byMonitor,
             .paletteRank = 15,
             .shortcut = {ShortcutsGroupId::review, 45, QStringLiteral("Tidy the worktree")}});
    }

    void cleanup() { FrontRepository::shared().setModel(nullptr); }

    void reachesEveryReaderAndFollowsItsInputs() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n");
        RecordingWatchers watchers;
        std::unique_ptr<RepositoryModel> model = makeModel(repo.path(), watchers);
        run(model->start());

        QMenuBar bar;
        ApplicationMenus::build(&bar, nullptr);
        QAction* item = reviewItem(bar, QStringLiteral("Tidy Worktree"));
        QVERIFY(item);
        FrontRepository::shared().setModel(model.get());
        QVERIFY(!item->isEnabled());
        // A second worktree is all that changes, and the item follows it without its menu opening.
        QTemporaryDir elsewhere;
        repo.git({"worktree", "add", "-q", "--detach", elsewhere.path() + "/wt"});
        run(model->refresh());
        QVERIFY(item->isEnabled());

        // Its rank puts it between the first two of the palette.
        const QList<ActionId>& order = CommandRegistry::paletteOrder();
        QCOMPARE(order.indexOf(tidy), 1);
        CommandPaletteView palette(*model);
        QStringList listed;
        for (const PaletteCommand& each : palette.commands())
            listed.append(each.title);
        QVERIFY(listed.contains(QStringLiteral("Tidy Worktree")));

        // Its rank puts it right after Refresh in the review group.
        const ShortcutsGroup& review = ShortcutsList::groups()[3];
        QCOMPARE(review.rows[4].action, QStringLiteral("Tidy the worktree"));
        QCOMPARE(review.rows[4].keys.size(), 1);
        QCOMPARE(review.rows[4].keys[0].text, KeyChords::text(ActionId::commit));

        QWidget window;
        auto* focus = new QWidget(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        const QKeyCombination keys = KeyChords::keys(ActionId::commit)[0];
        const QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
        QVERIFY(ShortcutMonitor::shared().dispatchShortcut(focus, press));
        QCOMPARE(tidied, 1);
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommandRowTest)
#include "test_command_row.moc"
