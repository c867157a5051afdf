/*
 * Drives the sidebar's list by accessibility calls, keys and mouse clicks, then checks the focused
 * row, the menu that opened and the focused file kept in ReviewState. Each slot makes its own
 * SidebarFixture, puts files into its repository and calls start() before it reads the list. What
 * a key opened is read through takePopup(), which also closes it, so no old popup is left for the
 * next check to find.
 */
#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "sidebar_fixture.h"

#include "app/model/review_operations.h"
#include "support/accessible_rows.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The menu the last key opened, closed and its titles returned.
QStringList takePopup() {
    // With no popup, or a popup that is not a QMenu, the cast gives null and the caller gets an
    // empty list.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return {};
    // Copied out while the menu is still open, as a menu set to delete itself on closing could not
    // be read afterwards.
    const QStringList titles = SidebarFixture::titles(menu);
    menu->close();
    return titles;
}

} // namespace

class SidebarAccessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Names and headings are compared as whole lists, so the order of the rows is checked along
    // with their words.
    void rowsSayWhatTheyShow() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.commitFile(QStringLiteral("gone.txt"), "g\n");
        f.repo.write(QStringLiteral("a.txt"), "b\nc\n");
        f.repo.write(QStringLiteral("new.txt"), "n\n");
        QFile::remove(f.repo.path() + QStringLiteral("/gone.txt"));
        f.start();
        // setViewed() takes the change itself, not a path, so it is looked up in what start()
        // loaded. new.txt has to be there, as the iterator is dereferenced at once.
        ReviewOperations::of(*f.model).setViewed(
            {*std::find_if(ChangesState::of(*f.model).changes().cbegin(),
                           ChangesState::of(*f.model).changes().cend(),
                           [](const FileChanges& c) { return c.path() == QLatin1String("new.txt"); })},
            true);
        f.addNote(QStringLiteral("a.txt"), QStringLiteral("Say **why**"));
        ReviewState::of(*f.model).setFocusedFile(QStringLiteral("a.txt"));
        SidebarList* list = f.sidebar->list();
        QAccessibleInterface* access = accessibleOf(list);
        QCOMPARE(access->role(), QAccessible::List);

        // The minus is U+2212, not a hyphen. Parts with nothing to tell are left out, as the note
        // count is for gone.txt, and the note's Markdown asterisks are dropped.
        QCOMPARE(accessibleNames(list, QAccessible::ListItem),
                 (QStringList{QStringLiteral("Modified, a.txt, +2 \u22121, 1 open note"),
                              QStringLiteral("Deleted, gone.txt, +0 \u22121"),
                              QStringLiteral("Untracked, new.txt, +1 \u22120, viewed"),
                              QStringLiteral("Open, a.txt:1, Say why")}));
        // The viewed file leaves the first count: three changed files make 2 to review and 1
        // viewed.
        QCOMPARE(accessibleNames(list, QAccessible::Heading),
                 (QStringList{QStringLiteral("To review, 2"), QStringLiteral("Viewed, 1"),
                              QStringLiteral("Open notes, 1")}));

        // Selected and focused follow the focused file; the filter field is not a row.
        list->setFocus();
        QAccessibleInterface* a = accessibleChild(list, QStringLiteral("Modified"));
        QVERIFY(a->state().selected);
        QVERIFY(a->state().focused);
        QVERIFY(!accessibleChild(list, QStringLiteral("Deleted"))->state().selected);
        // This compares pointers: the list must hand out the same interface for a row each time it
        // is asked.
        QCOMPARE(access->focusChild(), a);

        // The default action is a click: the file is focused, as the mouse would.
        QAccessibleInterface* gone = accessibleChild(list, QStringLiteral("Deleted"));
        gone->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), QStringLiteral("gone.txt"));
        // Looked up again, so the check does not lean on the interface fetched before the focus
        // moved.
        QVERIFY(accessibleChild(list, QStringLiteral("Deleted"))->state().selected);
    }

    void theKeyboardReachesEveryMenu() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Enough rows to need scrolling. The number is padded to two digits, f00 to f79, so
        // sorting by name keeps f00.txt first.
        for (int i = 0; i < 80; ++i)
            f.repo.write(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x\n");
        f.start();
        f.addNote(QStringLiteral("f00.txt"), QStringLiteral("A note"));
        SidebarList* list = f.sidebar->list();
        list->setFocus();
        ReviewState::of(*f.model).setFocusedFile(QStringLiteral("f00.txt"));

        // The Menu key opens the focused row's menu, wherever the list's middle is.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, list->rect().center(),
                                  list->mapToGlobal(list->rect().center()));
        QApplication::sendEvent(list, &menuKey);
        const QStringList fileMenu = takePopup();
        // Two empty lists would compare equal below, so a menu that never opened has to fail here.
        QVERIFY(!fileMenu.isEmpty());
        // The expected titles come from a menu built directly for the same file. It has no parent,
        // so the unique_ptr deletes it once the comparison is done.
        QCOMPARE(fileMenu,
                 SidebarFixture::titles(
                     std::unique_ptr<QMenu>(f.sidebar->fileMenu(f.sidebar->list()->files().first(), nullptr))
                         .get()));

        // Ctrl+arrows walk past the files to the section headers; Shift+F10 opens the section's menu.
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        // f00.txt is the first file, so one step up reaches its header. The count is 80 because
        // a.txt is committed and unchanged.
        QCOMPARE(list->painted().rows().row(list->painted().focusRow()).name,
                 QStringLiteral("To review, 80"));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(takePopup(),
                 SidebarFixture::titles(
                     std::unique_ptr<QMenu>(list->header(QStringLiteral("To review"))->menu(nullptr)).get()));
        const auto focusedName = [list] {
            return list->painted().rows().row(list->painted().focusRow()).name;
        };
        // The name ends the walk; the limit, well above the 80 files, only keeps the loop finite
        // if the header is never reached.
        for (int i = 0; i < 200 && !focusedName().startsWith(QLatin1String("Open notes")); ++i)
            QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(list->painted().rows().row(list->painted().focusRow()).name,
                 QStringLiteral("Open notes, 1"));
        // Scrolled to the end, only the rows near view are listed.
        QVERIFY(!accessibleChild(list, QStringLiteral("Untracked, f00.txt")));
        // Finding this row shows that f00.txt was missing because of the scrolling, not because
        // the lookup finds nothing.
        QVERIFY(accessibleChild(list, QStringLiteral("Open notes")));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(takePopup(),
                 (QStringList{QStringLiteral("Resolve All"), QStringLiteral("Copy as Markdown")}));

        // Return acts on the focused row: the note below shows its file.
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), QStringLiteral("f00.txt"));
    }

    // A click, left or right, puts the keyboard on the row: the arrows go on from it, and Shift+F10
    // opens its menu on it rather than at the pointer.
    void aClickSetsTheKeyboardRow() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        for (int i = 0; i < 4; ++i)
            f.repo.write(QStringLiteral("f%1.txt").arg(i), "x\n");
        f.start();
        SidebarList* list = f.sidebar->list();
        list->setFocus();
        const PaintedRows& rows = list->painted().rows();
        // The added comma makes the file name match in full: "Untracked, f1.txt" fits "Untracked,
        // f1.txt, +1" but no longer name. A missing row ends the program, as QVERIFY cannot be
        // used in a lambda that returns a value.
        const auto rowNamed = [&](const QString& name) {
            for (int row = 0; row < rows.rowCount(); ++row)
                if (rows.row(row).name.startsWith(name + QLatin1Char(','))) return row;
            qFatal("no row %s", qPrintable(name));
        };
        const int second = rowNamed(QStringLiteral("Untracked, f1.txt"));
        // Mouse events go to the viewport, which receives them in a scroll area, while keys go to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rows.rowRect(second).center());
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), QStringLiteral("f1.txt"));
        // Only a start from the clicked f1.txt makes one step down end on f2.txt.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), QStringLiteral("f2.txt"));

        // A right click, whose menu is gone, moves the keyboard too.
        const int first = rowNamed(QStringLiteral("Untracked, f0.txt"));
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, rows.rowRect(first).center());
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, rows.rowRect(first).center());
        // The titles are ignored here; the call only makes sure that the popup looked up further
        // down is the one Shift+F10 opens.
        takePopup();
        QCOMPARE(list->painted().focusRow(), first);
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), QStringLiteral("f0.txt"));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        // rowRect() is in viewport coordinates, so the viewport does the mapping to the screen.
        QCOMPARE(menu->pos(), list->viewport()->mapToGlobal(rows.rowRect(first).center()));
        takePopup();
        QTest::keyClick(list, Qt::Key_Down);
        // Opening and closing the menu must leave the keyboard on f0.txt, from where one step down
        // is f1.txt.
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), QStringLiteral("f1.txt"));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it.
CORVASK_WIDGETS_TEST_MAIN(SidebarAccessTest)
#include "test_sidebar_access.moc"
