/*
 * Checks what assistive technology can read and do in the blame list. A 300-line file with one
 * line changed by a second commit and one line left uncommitted gives lines of three origins; a
 * line's accessible child has the number and text as its name and the commit as its description.
 * Scrolling changes which children can be found, and a press or a key on a line changes the
 * model's selected commit.
 */
#include "app/model/history_fixture.h"
#include "app/views/history/blame_list.h"
#include "support/accessible_rows.h"
#include "support/widgets_test_main.h"

#include <QScrollBar>

using namespace corvask;
using namespace corvask::testing;

class BlameListAccessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void linesReadWithTheirCommits() {
        TempRepo repo;
        const QString path = QStringLiteral("values.py");
        QByteArray text;
        for (int index = 1; index <= 300; ++index)
            text += "v" + QByteArray::number(index) + "\n";
        repo.commitFile(path, text, QStringLiteral("Add the values"));
        text.replace("v4\n", "four\n");
        repo.write(path, text);
        repo.git({"commit", "-qam", "Spell four out"});
        repo.write(path, text + "new\n");

        HistoryModel model;
        run(loadModel(model, repo));
        run(model.showFile(path, HistoryModel::FileTab::blame, std::nullopt));
        settle();
        QVERIFY(model.blame());
        BlameList list(model, path);
        list.resize(640, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        // Each line says its number and text; its commit is the description.
        QAccessibleInterface* four = accessibleChild(&list, QStringLiteral("4, four"));
        QVERIFY(four);
        QVERIFY(
            four->text(QAccessible::Description).startsWith(QStringLiteral("Spell four out, Test User, ")));
        QVERIFY(accessibleChild(&list, QStringLiteral("3, v3"))
                    ->text(QAccessible::Description)
                    .startsWith(QStringLiteral("Add the values")));
        // Only lines near the view are listed.
        QVERIFY(!accessibleChild(&list, QStringLiteral("301, new")));
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCOMPARE(accessibleChild(&list, QStringLiteral("301, new"))->text(QAccessible::Description),
                 QStringLiteral("Not committed yet"));
        list.verticalScrollBar()->setValue(0);

        // Pressing a line picks its commit in the log, as a click on its note does; the keyboard walks.
        four->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(model.selectedCommit()->subject, QStringLiteral("Spell four out"));
        QVERIFY(four->state().selected);
        QVERIFY(!accessibleChild(&list, QStringLiteral("3, v3"))->state().selected);
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Up);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(model.selectedCommit()->subject, QStringLiteral("Add the values"));
        settle();
    }
};

CORVASK_WIDGETS_TEST_MAIN(BlameListAccessTest)
#include "test_blame_list_access.moc"
