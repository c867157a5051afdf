/*
 * Checks the keyboard shortcuts window: the rows it lists, the geometry of its list and the life
 * of the window. The row tests read the static table from ShortcutsList::groups() and need no
 * widget, while the layout tests build a ShortcutsView and measure its list through keysRect() and
 * headerRect(), addressed by group and row index. The window tests go through
 * ShortcutsView::showWindow(), which hands back one shared window, so they close it again to leave
 * none open for the next test.
 */
#include "app/shell/shortcuts_view.h"
#include "app/ui/key_chords.h"
#include "app/ui/tokens.h"
#include "support/widgets_test_main.h"

#include <QDir>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace corvask;

class ShortcutsViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Pins the table's outline, 5 + 5 + 5 + 17 + 5 = 37 rows. A new row needs its group's count
    // raised here and its line added in rowsKeepTheirOrder().
    void fiveGroupsOfThirtySevenRows() {
        const QList<ShortcutsGroup>& groups = ShortcutsList::groups();
        QStringList titles;
        QList<int> sizes;
        for (const ShortcutsGroup& group : groups) {
            titles.append(group.title);
            sizes.append(group.rows.size());
        }
        QCOMPARE(titles, QStringList({"Sessions", "Panes", "Terminal", "Review", "Window"}));
        QCOMPARE(sizes, QList<int>({5, 5, 5, 17, 5}));
    }

    // Every row in its group and order, with its caps.
    void rowsKeepTheirOrder() {
        QStringList lines;
        for (const ShortcutsGroup& group : ShortcutsList::groups())
            for (const ShortcutsRow& row : group.rows) {
                QStringList texts;
                // Text that is not a key cap goes in parentheses, which tells a separator from a
                // key: the pieces Alt+1, … and Alt+9 become "Alt+1 (…) Alt+9". A key drawn as
                // plain text would therefore fail the comparison.
                for (const ShortcutsRow::Piece& piece : row.keys)
                    texts.append(piece.cap ? piece.text : QStringLiteral("(%1)").arg(piece.text));
                lines.append(group.title + QStringLiteral(": ") + texts.join(QLatin1Char(' ')) +
                             QStringLiteral(" = ") + row.action);
            }
        const QStringList expected = {
            "Sessions: Ctrl+Shift+T = New session of the same kind",
            "Sessions: Ctrl+Shift+W = Close the focused pane, or its tab with the last pane",
            "Sessions: Ctrl+Alt+Shift+T = Reopen the last closed session (agents resume their conversation)",
            "Sessions: Ctrl+Alt+Shift+[ Ctrl+Alt+Shift+] = Previous or next tab",
            "Sessions: Alt+1 (…) Alt+9 = Go to a tab (Alt+9 is the last)",
            "Panes: Ctrl+Shift+D = Split right",
            "Panes: Ctrl+Alt+Shift+D = Split down",
            "Panes: Ctrl+Shift+[ Ctrl+Shift+] = Previous or next pane",
            "Panes: Alt ← ↑ → ↓ = Pane in that direction",
            "Panes: Ctrl+Alt+Shift+Return = Maximize or restore the pane",
            "Terminal: Ctrl+Shift+F = Find",
            "Terminal: Ctrl+Shift+G Ctrl+Alt+Shift+G = Find next or previous",
            "Terminal: Ctrl+Shift+K = Clear the buffer",
            "Terminal: Ctrl+Alt+Shift+A = Send the selected text to the agent, in a code block",
            "Terminal: Ctrl+= Ctrl+- Ctrl+0 = Bigger, smaller, or default font size",
            "Review: Ctrl+Alt+R = Open or close the review",
            "Review: Ctrl+Alt+H = Show the history, or go back to what it covered",
            "Review: Ctrl+Alt+J = Hide or show the terminal while reviewing",
            "Review: Ctrl+Shift+R = Refresh",
            "Review: Ctrl+Alt+1 Ctrl+Alt+2 Ctrl+Alt+3 = Compare uncommitted, staged, or the whole branch",
            "Review: Ctrl+Alt+PgDown Ctrl+Alt+PgUp = Next or previous file",
            "Review: Ctrl+Alt+] Ctrl+Alt+[ = Next or previous hunk",
            "Review: Ctrl+Alt+V = Mark the file viewed and go to the next",
            "Review: Ctrl+Alt+M = Start a note on the hunk moved to",
            "Review: Ctrl+Alt+N Ctrl+Alt+P = Next or previous open note",
            "Review: Ctrl+Alt+E = Open the file in your editor",
            "Review: Ctrl+Alt+Shift+F = Find in the diff",
            "Review: Ctrl+Alt+Shift+S = Stage or unstage the selected lines, or else the hunk moved to",
            "Review: Ctrl+Alt+Shift+Backspace = Discard the selected lines",
            "Review: Ctrl+Alt+Shift+O = Record a round",
            "Review: Ctrl+Alt+Shift+N = Send open notes to the agent",
            "Review: Ctrl+Return = Commit, or save the note being written",
            "Window: Ctrl+Alt+Shift+P = Command palette: run any command by name",
            "Window: Ctrl+Shift+N = Make a new repository",
            "Window: Ctrl+Shift+O = Open a repository",
            "Window: Ctrl+Alt+Shift+1 = Welcome window",
            "Window: Ctrl+Shift+, = Settings; Esc closes it",
        };
        // Comparing the whole list at once catches a moved, missing or extra row as well as a
        // reworded one.
        QCOMPARE(lines, expected);
    }

    // The window shows the very chords the rest of the program binds.
    void keysComeFromTheChordTable() {
        // Finds a row by its exact action text and gives its pieces in order, caps and plain text
        // alike. An action that matches no row gives an empty list, so a reworded row fails its
        // comparison instead of being passed over.
        const auto keysOf = [](const QString& action) {
            for (const ShortcutsGroup& group : ShortcutsList::groups())
                for (const ShortcutsRow& row : group.rows)
                    if (row.action == action) {
                        QStringList texts;
                        for (const ShortcutsRow::Piece& piece : row.keys)
                            texts.append(piece.text);
                        return texts;
                    }
            return QStringList();
        };
        // The expected keys come from KeyChords, so this holds after a rebinding as long as the
        // row follows the table. The literals in rowsKeepTheirOrder() do have to be changed then.
        QCOMPARE(keysOf("Refresh"), QStringList({KeyChords::text(ActionId::refresh)}));
        QCOMPARE(keysOf("Hide or show the terminal while reviewing"),
                 QStringList({KeyChords::text(ActionId::toggleTerminal)}));
        QCOMPARE(keysOf("Next or previous file"),
                 QStringList({KeyChords::text(ActionId::nextFile), KeyChords::text(ActionId::previousFile)}));
        // This row and the next are compared with literals, as they show a range of chords and a
        // modifier with four arrows, not the chord of a single action.
        QCOMPARE(keysOf("Go to a tab (Alt+9 is the last)"), QStringList({"Alt+1", "…", "Alt+9"}));
        QCOMPARE(keysOf("Pane in that direction"), QStringList({"Alt", "←", "↑", "→", "↓"}));
        QCOMPARE(keysOf("Commit, or save the note being written"),
                 QStringList({KeyChords::text(ActionId::commit)}));
        // One row covers both committing and saving a note, so its one chord is right only while
        // the two actions share it.
        QCOMPARE(KeyChords::text(ActionId::commit), KeyChords::text(ActionId::saveNote));
    }

    // Takes the right edge of the first row's keys as the reference and holds the other rows to
    // it. The rectangles are in the list's own coordinates, so the window need not be shown.
    void keysLineUpOnTheirTrailingEdgeAndHeadersSpaceGroups() {
        ShortcutsView view;
        const ShortcutsList* list = view.list();
        const QList<ShortcutsGroup>& groups = ShortcutsList::groups();
        const qreal trailing = list->keysRect(0, 0).right();
        qreal widest = 0;
        for (int g = 0; g < groups.size(); ++g)
            for (int r = 0; r < groups[g].rows.size(); ++r) {
                QCOMPARE(list->keysRect(g, r).right(), trailing);
                widest = std::max(widest, list->keysRect(g, r).width());
            }
        // With the right edge shared, trailing minus the greatest width is the left edge of the
        // widest keys. The key column is thus as wide as its widest row and begins 24 in from the
        // list's edge.
        QCOMPARE(trailing - widest, 24.0);
        QCOMPARE(list->headerRect(0).top(), 24.0);
        for (int g = 1; g < groups.size(); ++g) {
            // The gap is measured from the last row of the group before, so the loop starts at 1:
            // the first header has no group above it.
            const QRectF lastRow = list->keysRect(g - 1, groups[g - 1].rows.size() - 1);
            QVERIFY(list->headerRect(g).top() - lastRow.bottom() >= 14);
        }
    }

    void windowIsNeverNarrowerThanItsContentAndScrollsVertically() {
        ShortcutsView view;
        // The minimum width has a fixed floor and also follows the content: a list with a size
        // hint 600 wide needs a minimum of at least 600, not 520.
        QVERIFY(view.minimumWidth() >= 520);
        QVERIFY(view.minimumWidth() >= view.list()->sizeHint().width());
        QCOMPARE(view.minimumHeight(), 420);
        QVERIFY(view.sizeHint().width() >= 560);
        QCOMPARE(view.sizeHint().height(), 640);
        // The smallest size is the hardest case. The list must be taller than the viewport, which
        // gives the vertical bar a range, and must still fit across it, which leaves the
        // horizontal bar none.
        view.resize(view.minimumSize());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.verticalScrollBar()->maximum() > 0);
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    }

    // Scrolled to its end, the window shows its last row whole, with the list's padding below it.
    void scrollingReachesTheLastRow() {
        ShortcutsView* view = ShortcutsView::showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        view->resize(view->minimumSize());
        // Lets the resize take effect first, since the maximum read below has to be the one for
        // the smaller viewport.
        QCoreApplication::processEvents();
        QScrollBar* bar = view->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        const ShortcutsList* list = view->list();
        const int group = int(ShortcutsList::groups().size()) - 1;
        const int row = int(ShortcutsList::groups().at(group).rows.size()) - 1;
        // Mapping to the viewport takes the scroll offset into account, so bottom.y() is where the
        // row ends in the visible area. In a viewport 420 high it may be 396 at most.
        const QPoint bottom =
            list->mapTo(view->viewport(), list->keysRect(group, row).bottomLeft().toPoint());
        QVERIFY2(bottom.y() + 24 <= view->viewport()->height(),
                 qPrintable(QStringLiteral("the last row ends at %1 in a view %2 high; the list is %3 high")
                                .arg(bottom.y())
                                .arg(view->viewport()->height())
                                .arg(list->height())));
        view->close();
        // Carries out deletions queued by deleteLater(), which processEvents() alone would leave
        // pending, so that they are done before the next test calls showWindow().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void showWindowKeepsOneWindow() {
        ShortcutsView* first = ShortcutsView::showWindow();
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
        QCOMPARE(ShortcutsView::showWindow(), first);
        first->close();
        QTRY_VERIFY(!first->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The closed window must not be handed out again as if it were open. The two pointers are
        // not compared, because a new object may land at the old one's address.
        ShortcutsView* second = ShortcutsView::showWindow();
        QVERIFY(second->isVisible());
        second->close();
    }

    // It opens over the window it was asked from, and Escape and Ctrl+W close it, as dialogs do.
    void opensCentredOnItsWindowAndClosesOnEscapeOrControlW() {
        // Each key gets its own asking window, and the second pass also shows that the shortcuts
        // window opens again after Escape closed it.
        for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
            QWidget asking;
            asking.setGeometry(50, 150, 700, 500); // centred on the 800 by 800 test screen
            asking.show();
            // showWindow() is not told which window to open over, so this one has to be active
            // before the call.
            asking.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&asking));
            // A QPointer turns null when its object is deleted, so the wait after the key press
            // can test view whether closing hides the window or deletes it.
            QPointer<ShortcutsView> view = ShortcutsView::showWindow();
            QVERIFY(QTest::qWaitForWindowActive(view));
            // The check below adds the horizontal and vertical distance between the centres: 5
            // across and 3 down makes 8 and passes, 5 and 4 does not.
            const QRect shown = view->frameGeometry();
            const QRect over = asking.frameGeometry();
            // Within the frames' few pixels, which differ between the two windows.
            QVERIFY2((shown.center() - over.center()).manhattanLength() <= 8,
                     qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6 %7x%8")
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(over.x())
                                    .arg(over.y())
                                    .arg(over.width())
                                    .arg(over.height())));
            QTest::keyClick(view, key.key(), key.keyboardModifiers());
            QTRY_VERIFY(!view || !view->isVisible());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    void grabsInLightAndDark() {
        const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
        QDir().mkpath(artefacts);
        for (const bool dark : {false, true}) {
            ShortcutsView view;
            Tokens::forceAppearance(&view, dark);
            // As tall as the whole list, so that the picture holds every row and not just those
            // above the fold.
            view.resize(view.sizeHint().width(), view.list()->sizeHint().height());
            const QImage shot = view.grab().toImage();
            // This pixel lies within the list's padding of 24, where only background is painted,
            // so it tells whether the forced appearance reached the drawing.
            QCOMPARE(shot.pixelColor(2, 2).rgb(), Tokens::color(Color::canvas, dark).rgb());
            const QString path = artefacts + (dark ? QStringLiteral("/shortcuts-dark.png")
                                                   : QStringLiteral("/shortcuts-light.png"));
            QVERIFY(shot.save(path));
            qInfo("saved %s", qPrintable(path));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(ShortcutsViewTest)
#include "test_shortcuts_view.moc"
