/*
 * Runs a real BranchList over throwaway git repositories and checks it from outside: through
 * accessible names, key presses, mouse events and the menus it opens. Each test builds the
 * repository first, then a model with loaded history through one shared helper, and then the list
 * on top of both. A menu filler set by the test stores the name of the entry whose menu is being
 * filled, and that string shows which row a menu belongs to. Before a test returns, the git pool
 * is drained and pending events are run while the list and model still exist.
 */
#include "app/model/history_model.h"
#include "app/model/repository_fixture.h"
#include "app/ui/tokens.h"
#include "app/views/branches/branch_list.h"
#include "support/accessible_rows.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The repository's model with its history loaded.
ViewModel loadedModel(const TempRepo& repo, RecordingWatchers& watchers) {
    ViewModel model = makeViewModel(repo.path(), watchers);
    run(model.start());
    run(HistoryModel::of(*model)->load(repo.repository(), testing::selectedWorktree(*model), std::nullopt));
    // Waiting ends the pool's jobs, but what they queued for this thread is delivered by
    // processEvents, so the two calls must stay in this order.
    gitPool().waitForDone();
    QCoreApplication::processEvents();
    return model;
}

} // namespace

class BranchListAccessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Follows one list from its first reading to a folded section being opened, so each step
    // starts from the focus row the step before left behind.
    void entriesReadAndWalkByTheKeyboard() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Start"));
        repo.git({"branch", "side"});
        repo.git({"tag", "v1.0"});
        repo.write(QStringLiteral("a.txt"), "changed\n");
        repo.git({"stash", "push", "-q", "-m", "tidy up"});
        RecordingWatchers watchers;
        ViewModel model = loadedModel(repo, watchers);
        HistoryModel& history = *HistoryModel::of(*model);
        BranchList list(*model, history);
        QString menuOf;
        // refOf gives null for an entry with no ref behind it, which is recorded as "-". The menu
        // itself stays empty here, since the name is all this test needs.
        list.setMenuFiller([&menuOf, &list](QMenu&, const BranchList::Entry& entry) {
            menuOf = list.refOf(entry) ? list.refOf(entry)->name : QStringLiteral("-");
        });
        list.resize(260, 560);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QCOMPARE(accessibleNames(&list, QAccessible::Heading),
                 (QStringList{QStringLiteral("Local \u00b7 2"), QStringLiteral("Tags \u00b7 1"),
                              QStringLiteral("Stashes \u00b7 1")}));
        // The tag v1.0 is counted in its heading but absent from these items, because the Tags
        // section starts folded. Neither branch has an upstream, hence "not pushed" on both.
        QCOMPARE(
            accessibleNames(&list, QAccessible::ListItem),
            (QStringList{QStringLiteral("All branches"), QStringLiteral("main, this worktree, not pushed"),
                         QStringLiteral("side, not pushed"), QStringLiteral("stash@{0}, tidy up")}));
        QAccessibleInterface* tags = accessibleChild(&list, QStringLiteral("Tags"));
        QVERIFY(tags->state().expandable && !tags->state().expanded);

        // The arrows walk the entries and Return acts as a click: the side branch's history is shown.
        list.setFocus();
        // The rows are "All branches" 0, the Local header 1, main 2 and side 3. Four presses end
        // on row 3 because the first one lands on row 0 rather than moving past it.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.painted().focusRow(), 3);
        QTest::keyClick(&list, Qt::Key_Return);
        QTRY_COMPARE(history.scope(), HistoryScope::branch(QStringLiteral("side")));
        QTRY_VERIFY(accessibleChild(&list, QStringLiteral("side"))->state().selected);
        QVERIFY(accessibleChild(&list, QStringLiteral("side"))->state().focused);

        // The Menu key and Shift+F10 fill the focused entry's menu; a header folds by its press.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), list.mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(&list, &menuKey);
        QCOMPARE(menuOf, QStringLiteral("side"));
        // Cleared so that the name left by the Menu key cannot stand in for a filler that did not
        // run. Up then goes from row 3 to row 2, which is main.
        menuOf.clear();
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menuOf, QStringLiteral("main"));
        tags->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(list.isOpen(BranchList::Section::tags));
        QVERIFY(accessibleChild(&list, QStringLiteral("v1.0")));
        gitPool().waitForDone();
        QCoreApplication::processEvents();
    }

    // A click, with either button, puts the keyboard on the row: Down goes on from it, and the menu
    // keys open the menu of the row they reach, on that row rather than at the pointer.
    void aClickSetsTheKeyboardRowAndTheMenuKeysOpenAtIt() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Start"));
        repo.git({"branch", "side"});
        repo.git({"branch", "third"});
        RecordingWatchers watchers;
        ViewModel model = loadedModel(repo, watchers);
        HistoryModel& history = *HistoryModel::of(*model);
        BranchList list(*model, history);
        QString menuOf;
        // Unlike the filler above, this one adds an action, so that there is a popup to measure
        // and close.
        list.setMenuFiller([&menuOf, &list](QMenu& menu, const BranchList::Entry& entry) {
            menuOf = list.refOf(entry) ? list.refOf(entry)->name : QStringLiteral("-");
            menu.addAction(menuOf);
        });
        list.resize(260, 560);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const PaintedRows& rows = list.painted().rows();
        const auto rowNamed = [&](const QString& name) {
            // A row's name goes on with its facts, as in "side, not pushed". Matching "side," with
            // the comma keeps a longer branch name from matching; -1 means no such row.
            for (int row = 0; row < rows.rowCount(); ++row)
                if (rows.row(row).name.startsWith(name + QLatin1Char(','))) return row;
            return -1;
        };
        // Where the menu opened, and closed again.
        QPoint openedAt;
        // Has to be called before the key that opens the menu. The zero timer fires when events
        // are next handled, which is while the popup is up; it notes the position and closes the
        // popup, so the test can go on. A failed QVERIFY in here leaves the lambda, not the test
        // function.
        const auto closeTheMenu = [&openedAt] {
            QTimer::singleShot(0, [&openedAt] {
                QWidget* popup = QApplication::activePopupWidget();
                QVERIFY(popup);
                openedAt = popup->pos();
                popup->close();
            });
        };

        const int side = rowNamed(QStringLiteral("side"));
        QVERIFY(side > 0);
        // Row rectangles are in viewport coordinates, so clicks go to the viewport and not to the
        // list widget.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rows.rowRect(side).center());
        QCOMPARE(list.painted().focusRow(), side);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.painted().focusRow(), rowNamed(QStringLiteral("third")));
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&list, dark);
            QVERIFY(saveGrab(list, QStringLiteral("branch-list-keyboard-row-%1.png")
                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        closeTheMenu();
        QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menuOf, QStringLiteral("third"));
        QCOMPARE(openedAt,
                 list.viewport()->mapToGlobal(rows.rowRect(rowNamed(QStringLiteral("third"))).center()));

        // A right click on main takes the keyboard there too; the Menu key then opens at main, though
        // Qt points its event at the middle of the list.
        const int main = rowNamed(QStringLiteral("main"));
        QTest::mousePress(list.viewport(), Qt::RightButton, {}, rows.rowRect(main).center());
        QTest::mouseRelease(list.viewport(), Qt::RightButton, {}, rows.rowRect(main).center());
        QCOMPARE(list.painted().focusRow(), main);
        closeTheMenu();
        // For a list of 260 by 560 this is (130, 280), well below main near the top, so a menu
        // opened at the event's own position would fail the last comparison.
        const QPoint middle(list.width() / 2, list.height() / 2);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, middle, list.mapToGlobal(middle));
        QCoreApplication::sendEvent(&list, &menuKey);
        QCOMPARE(menuOf, QStringLiteral("main"));
        QCOMPARE(openedAt, list.viewport()->mapToGlobal(rows.rowRect(main).center()));
        gitPool().waitForDone();
        QCoreApplication::processEvents();
    }
};

CORVASK_WIDGETS_TEST_MAIN(BranchListAccessTest)
#include "test_branch_list_access.moc"
