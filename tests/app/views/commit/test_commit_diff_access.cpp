/*
 * Checks that a CommitDiffView can be read and worked without a mouse. One long test commits a
 * rename and a one-line change, then reads the view's accessibility tree and drives it with
 * accessible actions and keys. Its steps build on each other: the fold made early on stays, and
 * the focus set on a file row is what the copy, menu and scroll steps act on. Results are read
 * from the history, which holds folds and scroll targets, and from the clipboard.
 */
#include "app/ui/painted_list.h"
#include "app/views/commit/commit_diff_view.h"
#include "detail_fixture.h"
#include "support/accessible_rows.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

using namespace corvask;
using namespace corvask::testing;

class CommitDiffAccessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void filesHeadersAndLinesReadAsTheyShow() {
        TempRepo repo;
        // Two files for two cases: one line of app.js changes, giving +1 and −1, while old.txt is
        // moved untouched and so counts +0 and −0.
        repo.write(QStringLiteral("src/app.js"), "one\ntwo\nthree\n");
        repo.write(QStringLiteral("old.txt"), "stay\n");
        repo.commit(QStringLiteral("Start"));
        repo.write(QStringLiteral("src/app.js"), "one\nTWO\nthree\n");
        repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
        const QString hash = repo.commit(QStringLiteral("Change"));
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        history.select(commitOf(history, hash));
        settle();

        CommitDiffView view(&history);
        view.resize(900, 700);
        view.setFiles(history.diff(), true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The list of files first, then each file's header and its lines.
        const QStringList items = accessibleNames(&view, QAccessible::ListItem);
        // List rows name a renamed file by its new path alone; the heading further down gives both
        // paths.
        QCOMPARE(items.mid(0, 2), (QStringList{QStringLiteral("Renamed, new.txt, +0 \u22120"),
                                               QStringLiteral("Modified, src/app.js, +1 \u22121")}));
        QVERIFY(items.contains(QStringLiteral("old 2, removed: two")));
        QVERIFY(items.contains(QStringLiteral("new 2, added: TWO")));
        QVERIFY(items.contains(QStringLiteral("old 1, new 1, unchanged: one")));
        QVERIFY(accessibleNames(&view, QAccessible::StaticText)
                    .contains(QStringLiteral("2 files changed, +1 \u22121")));
        QVERIFY(accessibleNames(&view, QAccessible::Heading)
                    .contains(QStringLiteral("Renamed, old.txt \u2192 new.txt, +0 \u22120")));
        QAccessibleInterface* header = nullptr;
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&view);
        // Stops at the first heading that names the file. The role check matters because the
        // file's list row contains the same path.
        for (int index = 0; index < root->childCount() && !header; ++index)
            if (root->child(index)->role() == QAccessible::Heading &&
                root->child(index)->text(QAccessible::Name).contains(QStringLiteral("src/app.js")))
                header = root->child(index);
        QVERIFY(header);
        QVERIFY(header->state().expandable && header->state().expanded);

        // The header's buttons are named, and the fold button folds.
        QStringList buttons;
        // The order is part of the check, as the fold button is pressed as child 0 below.
        for (int index = 0; index < header->childCount(); ++index)
            buttons.append(header->child(index)->text(QAccessible::Name));
        QCOMPARE(buttons, (QStringList{QStringLiteral("Fold src/app.js"), QStringLiteral("Blame"),
                                       QStringLiteral("History")}));
        // Pressing through the accessible action has to end in the history's set of folded files,
        // the same state that the view builds its rows from.
        header->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(history.collapsedFiles().contains(QStringLiteral("src/app.js")));
        QVERIFY(!accessibleNames(&view, QAccessible::ListItem).contains(QStringLiteral("new 2, added: TWO")));

        // The keyboard walks the rows; a file's row and header copy its path, and open a menu with it.
        accessibleChild(&view, QStringLiteral("Renamed, new.txt"))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::setFocusAction());
        // Focus was put on the first file's row, so one step down lands on row 1, src/app.js. The
        // file list is still there although that file is folded.
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.painted().focusRow(), view.rowOf(CommitDiffView::Row::Kind::fileListRow, 1));
        QVERIFY(accessibleChild(&view, QStringLiteral("Modified, src/app.js"))->state().focused);
        // Saves pictures of the focused row in both looks; only the saving is checked.
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&view, dark);
            QVERIFY(saveGrab(view, dark ? QStringLiteral("commit-diff-focus-dark")
                                        : QStringLiteral("commit-diff-focus-light")));
        }
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("src/app.js"));
        // Queued before the key press because the open menu keeps the key press from returning.
        // The shot fires while the menu is up, picks the entry and closes it.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && menu->actions().value(0)->text() == QStringLiteral("Copy Path"))
                menu->actions().value(0)->trigger();
            if (menu) menu->close();
        });
        // Ctrl+C has just put the same path on the clipboard, so without clearing it the next
        // check would pass even if the menu copied nothing.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("src/app.js"));
        // The Menu key's event points at the view's middle; the menu opens on the focused row.
        const QRect focused = view.painted().rows().rowRect(view.painted().focusRow());
        const QPoint onRow = view.viewport()->mapToGlobal(focused.center());
        QPoint opened;
        QTimer::singleShot(0, [&opened] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = menu->pos();
                menu->close();
            }
        });
        // Both positions in the event are the view's centre, so a menu placed by them would miss
        // the focused row.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, view.rect().center(),
                                  view.mapToGlobal(view.rect().center()));
        QApplication::sendEvent(&view, &menuKey);
        // One row's height of slack allows the menu to open at the row's edge instead of its
        // centre. Only the vertical place is checked.
        QVERIFY2(std::abs(opened.y() - onRow.y()) <= focused.height(),
                 qPrintable(QStringLiteral("%1 for %2").arg(opened.y()).arg(onRow.y())));

        // Return or Space on a file's row asks the pane to scroll to it.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            // Cleared before each key, so Space cannot pass on what Return left. No CommitDetail
            // is attached here to consume the target, so it stays readable.
            history.setScrollTarget(std::nullopt);
            QTest::keyClick(&view, key);
            QCOMPARE(history.scrollTarget(), std::optional<QString>(QStringLiteral("src/app.js")));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitDiffAccessTest)
#include "test_commit_diff_access.moc"
