#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/views/history/commit_list.h"
#include "log_fixture.h"
#include "support/accessible_rows.h"
#include "support/branch_state_writer.h"
#include "support/view_model.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

using namespace corvask;
using namespace corvask::testing;

class CommitListAccessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void commitsReadAsTheyShowAndTakeTheKeyboardsMenu() {
        LogRepo log;
        ViewModel model(log.repo.path(), WatcherFactory{});
        BranchStateWriter::setBranch(BranchState::of(*model), QStringLiteral("feature"));
        run(HistoryModel::of(*model)->load(log.repo.repository(), log.repo.path(), std::nullopt));
        HistoryModel& history = *HistoryModel::of(*model);
        CommitList list(model.get());
        list.resize(420, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // Subject, author, age, then the refs, as the row shows them.
        const QStringList names = accessibleNames(&list, QAccessible::ListItem);
        QCOMPARE(names.size(), history.commits().size());
        QVERIFY2(names.first().startsWith(QStringLiteral("Finish the feature, Test User, ")),
                 qPrintable(names.first()));
        QVERIFY2(names.first().endsWith(QStringLiteral(" ago, feature")), qPrintable(names.first()));
        QAccessibleInterface* agent = accessibleChild(&list, QStringLiteral("Teach the log to name agents"));
        QVERIFY(agent->text(QAccessible::Name).endsWith(QStringLiteral(", v1.0, origin/main, main")));
        QCOMPARE(agent->text(QAccessible::Description), log.agent.left(7));

        // Pressing selects; the selected row is the keyboard's, and its menu opens from the Menu key.
        list.setFocus();
        agent->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(history.selectedCommit()->hash, log.agent);
        QVERIFY(agent->state().selected && agent->state().focused);
        QVERIFY(!accessibleChild(&list, QStringLiteral("Finish the feature"))->state().selected);
        QCOMPARE(accessibleOf(&list)->focusChild(), agent);

        QStringList titles;
        QTimer::singleShot(0, [&titles] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (const QAction* action : menu->actions())
                titles.append(action->text());
            menu->close();
        });
        // The middle of the list is another commit's row; the menu still belongs to the selected one.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10),
                                  list.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&list, &menuKey);
        // A menu of another commit than the selected one would offer to compare with it.
        QVERIFY(titles.contains(QStringLiteral("Copy Hash")));
        QVERIFY(!titles.filter(QStringLiteral("Compare with")).size());
        QVERIFY(list.painted().focusRow() == history.commits().indexOf(*history.selectedCommit()));
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitListAccessTest)
#include "test_commit_list_access.moc"
