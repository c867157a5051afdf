/*
 * Checks what a segmented control tells assistive technology and that pressing a segment through
 * it acts as a click. The control appears as a tab list named by its accessible name, with one tab
 * for each segment. The test finds a tab by its name, presses it through the action interface and
 * follows the result in the chosen signal and the tab's selected state.
 */
#include "app/ui/segmented_control.h"
#include "support/accessible_rows.h"
#include "support/widgets_test_main.h"

#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

class SegmentedControlAccessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void segmentsAreTabsThatPressAsAClick() {
        SegmentedControl control({QStringLiteral("Changes"), QStringLiteral("History")});
        control.setAccessibleName(QStringLiteral("Show"));
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        QSignalSpy chosen(&control, &SegmentedControl::chosen);

        QAccessibleInterface* list = accessibleOf(&control);
        QCOMPARE(list->role(), QAccessible::PageTabList);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Show"));
        QCOMPARE(accessibleNames(&control, QAccessible::PageTab),
                 (QStringList{QStringLiteral("Changes"), QStringLiteral("History")}));
        QAccessibleInterface* history = accessibleChild(&control, QStringLiteral("History"));
        // The first segment is selected from the start, so pressing History is a real change.
        QVERIFY(!history->state().selected &&
                accessibleChild(&control, QStringLiteral("Changes"))->state().selected);
        // childAt() takes screen coordinates, which is also what rect() gives.
        QCOMPARE(list->childAt(history->rect().center().x(), history->rect().center().y()), history);
        QCOMPARE(list->indexOfChild(history), 1);

        history->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), 1);
        QVERIFY(history->state().selected);
        // The chosen segment again is no new choice, as with a click.
        history->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(chosen.size(), 1);
    }
};

CORVASK_WIDGETS_TEST_MAIN(SegmentedControlAccessTest)
#include "test_segmented_control_access.moc"
