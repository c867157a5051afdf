#include "app/views/sheets/reflog_list.h"
#include "support/accessible_rows.h"
#include "support/widgets_test_main.h"

#include <QScrollBar>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

QList<ReflogEntry> entries(int count) {
    QList<ReflogEntry> list;
    for (int index = 0; index < count; ++index)
        list.append({QStringLiteral("%1").arg(index, 40, 10, QLatin1Char('a')),
                     QStringLiteral("HEAD@{%1}").arg(index), QStringLiteral("commit"),
                     QStringLiteral("Step %1").arg(index), QDateTime::currentDateTime()});
    return list;
}

// The row's button of that name, pressed as a screen reader presses it.
void pressButton(QAccessibleInterface* row, const QString& name) {
    for (int index = 0; index < row->childCount(); ++index)
        if (row->child(index)->text(QAccessible::Name) == name)
            return row->child(index)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QFAIL(qPrintable(QStringLiteral("no button ") + name));
}

} // namespace

class ReflogListAccessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void entriesReadWithTheirActionsAsButtons() {
        ReflogList list;
        list.setEntries(entries(60));
        list.resize(480, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy branched(&list, &ReflogList::newBranch);
        QSignalSpy reset(&list, &ReflogList::resetHere);

        // Each entry says its action, message and age; its hash and selector are the description.
        QCOMPARE(accessibleOf(&list)->role(), QAccessible::List);
        QAccessibleInterface* second = accessibleChild(&list, QStringLiteral("commit, Step 1, "));
        QVERIFY(second);
        QCOMPARE(second->role(), QAccessible::ListItem);
        QCOMPARE(second->text(QAccessible::Description),
                 entries(2).at(1).hash.left(7) + QStringLiteral(", HEAD@{1}"));
        // Only entries near the view are listed, and scrolling brings the rest.
        QVERIFY(!accessibleChild(&list, QStringLiteral("commit, Step 59, ")));
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QVERIFY(accessibleChild(&list, QStringLiteral("commit, Step 59, ")));
        list.verticalScrollBar()->setValue(0);

        // The actions a pointer finds on a hovered row are the row's buttons.
        second = accessibleChild(&list, QStringLiteral("commit, Step 1, "));
        pressButton(second, QStringLiteral("New Branch…"));
        QCOMPARE(branched.size(), 1);
        QCOMPARE(branched.at(0).at(0).value<ReflogEntry>().selector, QStringLiteral("HEAD@{1}"));
        pressButton(second, QStringLiteral("Reset Here…"));
        QCOMPARE(reset.size(), 1);
        // While another operation runs, a reset is not offered.
        list.setCanReset(false);
        pressButton(accessibleChild(&list, QStringLiteral("commit, Step 1, ")),
                    QStringLiteral("Reset Here…"));
        QCOMPARE(reset.size(), 1);
    }
};

CORVASK_WIDGETS_TEST_MAIN(ReflogListAccessTest)
#include "test_reflog_list_access.moc"
