/*
 * Checks the menu that a secondary click on a diff line opens: which items it offers and what each
 * of them does. One repository, model and area are built in initTestCase and shared by all tests,
 * so a test that changes the layout, the draft note or the history view puts it back. menuOn sends
 * the click and finds the menu among the area's children, and cleanup deletes the menus after each
 * test so that the next search finds its own. Effects are read from the clipboard, the fake editor
 * and the model.
 */
#include "app/model/draft_note.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/line_menu.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"
#include "fake_editor.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Kind = DiffArea::RowKind;

// Separators have no useful text and are written as "-", so that the grouping of the items is
// compared along with their titles.
QStringList titles(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// Gives the first item with exactly this text, or null. Tests that trigger the result directly
// rely on the item being in the menu for that line.
QAction* action(const QMenu& menu, const QString& text) {
    for (QAction* each : menu.actions())
        if (each->text() == text) return each;
    return nullptr;
}

} // namespace

class LineMenuTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;
    FakeEditor editor;
    // Members are destroyed in reverse order, so the area goes before the model and the model
    // before the repository it reads.
    TempRepo repo;
    ViewModel model;
    std::unique_ptr<DiffArea> area;

    // The menu a secondary click on the line opens, in the unified or the side-by-side layout.
    QMenu* menuOn(int line, bool right = false) {
        // The line is an index into the hunk and not a line number of the file. The same search
        // covers both layouts, since a row of either kind carries that index.
        const auto& rows = area->rows();
        int row = -1;
        for (int i = 0; i < int(rows.size()); ++i)
            if ((rows[size_t(i)].kind == Kind::line || rows[size_t(i)].kind == Kind::splitLine) &&
                rows[size_t(i)].line == line)
                row = i;
        // No row shows this line, so no event is sent and the caller gets null.
        if (row < 0) return nullptr;
        const QRect rect = area->rowRect(row);
        // Side by side, the horizontal position chooses the half: in a row 1000 pixels wide the
        // click lands at 250 or 750. The unified layout has one column, so the middle will do.
        const int x = area->split() ? (right ? rect.width() * 3 / 4 : rect.width() / 4) : rect.width() / 2;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(x, rect.center().y()),
                                area->viewport()->mapToGlobal(QPoint(x, rect.center().y())));
        // sendEvent returns after the event has been handled, so the menu can be looked up at
        // once.
        QApplication::sendEvent(area->viewport(), &event);
        return area->findChild<QMenu*>(QStringLiteral("lineMenu"));
    }

  private Q_SLOTS:
    // a.txt's line 2 is replaced and an empty line is added after line 4.
    void initTestCase() {
        repo.commitFile(QStringLiteral("a.txt"), "one\ntwo\nthree\nfour\nfive\n");
        repo.write(QStringLiteral("a.txt"), "one\nTWO\nthree\nfour\n\nfive\n");
        model = makeViewModel(repo.path(), watchers);
        run(model.start());
        area = std::make_unique<DiffArea>(model.get());
        area->resize(800, 600);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    }

    void cleanup() {
        // findChildren returns a list of its own, so deleting the menus does not disturb the loop.
        for (QMenu* menu : area->findChildren<QMenu*>())
            delete menu;
    }

    void cleanupTestCase() {
        // The area points to the model, so it goes first.
        area.reset();
        settle(*model);
    }

    void offersWhatFitsTheLine_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("items");
        // Lines of the hunk: 0 " one", 1 "-two", 2 "+TWO", 3 " three", 4 " four", 5 "+", 6 " five".
        QTest::newRow("context") << 0
                                 << QStringList{"Open in Editor at Line 1", "Add Note", "Blame This Line",
                                                "-", "Copy Line"};
        // A removed line is not in the current file, so it cannot be blamed, and the editor is
        // given its old number.
        QTest::newRow("removed") << 1
                                 << QStringList{"Open in Editor at Line 2", "Add Note", "-", "Copy Line"};
        QTest::newRow("added") << 2
                               << QStringList{"Open in Editor at Line 2", "Add Note", "Blame This Line", "-",
                                              "Copy Line"};
    }
    void offersWhatFitsTheLine() {
        QFETCH(int, line);
        QFETCH(QStringList, items);
        QMenu* menu = menuOn(line);
        QVERIFY(menu);
        QCOMPARE(titles(*menu), items);
    }

    void copiesTheLineText_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("added") << 2 << "TWO";
        QTest::newRow("empty") << 5 << "";
    }
    void copiesTheLineText() {
        QFETCH(int, line);
        QFETCH(QString, text);
        // A known text is put on the clipboard first. Without it, copying the empty line could not
        // be told from copying nothing at all.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QMenu* menu = menuOn(line);
        QVERIFY(menu);
        action(*menu, QStringLiteral("Copy Line"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void opensTheEditorAtTheLine_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("number");
        QTest::newRow("removed: its old number") << 1 << "2";
        QTest::newRow("empty added line") << 5 << "5";
    }
    void opensTheEditorAtTheLine() {
        QFETCH(int, line);
        QFETCH(QString, number);
        QMenu* menu = menuOn(line);
        QVERIFY(menu);
        editor.forget();
        // Opening the editor is the first item on every kind of line, so it is taken by position
        // and its title, which contains the number, is not needed.
        menu->actions().first()->trigger();
        QCOMPARE(editor.arguments(), repo.file(QStringLiteral("a.txt")) + QLatin1Char(':') + number);
    }

    void startsANoteAndBlamesTheLine() {
        QMenu* menu = menuOn(2);
        QVERIFY(menu);
        action(*menu, QStringLiteral("Add Note"))->trigger();
        QVERIFY(ReviewState::of(*model).draftNote());
        QCOMPARE(ReviewState::of(*model).draftNote()->line, 2);
        QCOMPARE(ReviewState::of(*model).draftNote()->lineText, QStringLiteral("TWO"));
        // The draft is dropped again because the later tests use the same model.
        ReviewState::of(*model).setDraftNote(std::nullopt);

        menu = menuOn(3);
        action(*menu, QStringLiteral("Blame This Line"))->trigger();
        QVERIFY(WindowPresentation::of(*model)->showsHistory());
        WindowPresentation::of(*model)->setShowsHistory(false);
    }

    void takesTheClickedHalfSideBySide() {
        area->resize(1000, 600);
        // The preference is set along with a wider area, and both are reset at the end for the
        // tests that expect the unified layout.
        area->setPreferSplit(true);
        // The first changed row pairs the removed "two" (left) with the added "TWO" (right).
        QMenu* left = menuOn(1, false);
        QVERIFY(left);
        QCOMPARE(titles(*left).first(), QStringLiteral("Open in Editor at Line 2"));
        QVERIFY(!titles(*left).contains(QStringLiteral("Blame This Line")));
        // Deleted at once, since the next menuOn looks up a menu by the same name and could find
        // this one.
        delete left;
        // The row is the same as before, so only the clicked half can explain the different menu
        // and the copied "TWO".
        QMenu* right = menuOn(1, true);
        QVERIFY(right);
        QVERIFY(titles(*right).contains(QStringLiteral("Blame This Line")));
        action(*right, QStringLiteral("Copy Line"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("TWO"));
        area->setPreferSplit(false);
        area->resize(800, 600);
    }
};

CORVASK_WIDGETS_TEST_MAIN(LineMenuTest)
#include "test_line_menu.moc"
