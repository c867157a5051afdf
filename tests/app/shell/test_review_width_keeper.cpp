/*
 * Opens real repository windows and checks how the splitter's columns share the width as the
 * review, terminal and history come and go. The tests change the window presentation or drag a
 * divider, wait until the width keeper has finished restoring, and then compare pane widths with
 * the recorded terminal and sidebar widths. Those records belong to the model's presentation, so a
 * second window on the same model opens with them. Reading widths before a restore ends would
 * catch the panes halfway.
 */
#include "app/model/repository_registry.h"
#include "app/model/window_presentation.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/repository_window.h"
#include "app/shell/repository_window_layout.h"
#include "app/shell/review_width_keeper.h"
#include "app/ui/tokens.h"
#include "shell_fakes.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/registered_model.h"
#include "support/temp_repo.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Drags the divider so that its left edge ends at the position, as the user would.
void drag(QSplitter* split, int handle, int position) {
    // QSplitter numbers a handle after the widget to its right, so handle 2 moves the left edge of
    // widget 2.
    QSplitterHandle* divider = split->handle(handle);
    // Gripping at x 0 leaves no offset between pointer and divider, so the divider's left edge
    // lands exactly on the requested position.
    const QPoint grip(0, divider->height() / 2);
    const QPoint target = split->mapToGlobal(QPoint(position, divider->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, grip, divider->mapToGlobal(grip), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &press);
    // A move reports no button of its own but lists the left one as held, which the splitter
    // handle needs to treat it as a drag.
    QMouseEvent move(QEvent::MouseMove, divider->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(divider, &move);
    // The local position is worked out again because the divider has moved since the last event.
    QMouseEvent release(QEvent::MouseButtonRelease, divider->mapFromGlobal(target), target, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(divider, &release);
}

// The pane widths of the columns on screen, left to right.
QList<int> shownWidths(QSplitter* split) {
    // Hidden panes are skipped, so an index here is a place among the shown columns and not a
    // splitter index: entry 1 is the sidebar in a review but the history while that is shown.
    QList<int> widths;
    for (int index = 0; index < split->count(); ++index)
        if (!split->widget(index)->isHidden()) widths.append(split->widget(index)->width());
    return widths;
}

// Saves a light and a dark picture of the window and ends on the light appearance, so later steps
// do not run in dark. Events are processed after each switch so that the picture shows the new
// colours.
void grab(QWidget& window, const QString& name) {
    for (const bool dark : {false, true}) {
        Tokens::forceAppearance(&window, dark);
        QCoreApplication::processEvents();
        QVERIFY(saveGrab(window, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
    Tokens::forceAppearance(&window, false);
}

} // namespace

class ReviewWidthKeeperTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    // Runs once before the first test, so the factory is in place before any test asks the
    // registry for a model.
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }

    void init() { shell = std::make_unique<FakeShell>(); }
    // The windows are locals of the test functions and are gone by now, so the shell whose app
    // they were given goes last.
    void cleanup() { shell.reset(); }

    void hidingAndShowingTheTerminalKeepsBothWidths() {
        TempRepo repo;
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(RepositoryWindow::defaultSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(WindowPresentation::of(*model)->sidebarWidth(),
                 std::nullopt); // nothing recorded outside review
        testing::setReviewing(*model, true);
        ReviewWidthKeeper* keeper = window.widthKeeper();
        // Restoring finishes in later turns of the event loop, so this polls instead of checking
        // once.
        QTRY_VERIFY(!keeper->restoring());
        // The first restore moves nothing and records what the window opened with.
        QCOMPARE(shownWidths(window.splitter()).size(), 3);
        // A width not yet recorded reads as -1, which no pane can have, so the comparison keeps
        // waiting until a real one arrives.
        QTRY_COMPARE(WindowPresentation::of(*model)->terminalWidth().value_or(-1),
                     double(shownWidths(window.splitter())[0]));
        QTRY_COMPARE(WindowPresentation::of(*model)->sidebarWidth().value_or(-1),
                     double(shownWidths(window.splitter())[1]));

        QSplitter* split = window.splitter();
        drag(split, 2, 500); // the terminal's right edge (the history pane is hidden)
        // The sidebar starts after the first divider, so its right edge is 500 plus the handle
        // width plus 300. Leaving out the handle would make the sidebar too narrow by that much.
        drag(split, 3, 500 + split->handleWidth() + 300); // the sidebar's right edge
        QCOMPARE(shownWidths(split).mid(0, 2), (QList<int>{500, 300}));
        QCOMPARE(WindowPresentation::of(*model)->terminalWidth().value_or(-1), 500.0);
        QCOMPARE(WindowPresentation::of(*model)->sidebarWidth().value_or(-1), 300.0);

        WindowPresentation::of(*model)->setHidesTerminal(true);
        QTRY_VERIFY(!keeper->restoring());
        // With the terminal gone the sidebar is the first shown column, still 300 wide, while the
        // terminal's recorded 500 waits for its return.
        QCOMPARE(shownWidths(split).first(), 300);
        QCOMPARE(WindowPresentation::of(*model)->terminalWidth().value_or(-1), 500.0);

        WindowPresentation::of(*model)->setHidesTerminal(false);
        QTRY_VERIFY(!keeper->restoring());
        QCOMPARE(shownWidths(split).mid(0, 2), (QList<int>{500, 300}));

        // History takes the sidebar's place: nothing is recorded, and leaving it restores.
        WindowPresentation::of(*model)->setShowsHistory(true);
        // The window shrinks by 100 while the sidebar is away. Afterwards terminal and sidebar are
        // 500 and 300 again, so the review alone bears the loss.
        window.resize(window.width() - 100, window.height());
        QCoreApplication::processEvents();
        QCOMPARE(WindowPresentation::of(*model)->sidebarWidth().value_or(-1), 300.0);
        WindowPresentation::of(*model)->setShowsHistory(false);
        QTRY_VERIFY(!keeper->restoring());
        QCOMPARE(shownWidths(split).mid(0, 2), (QList<int>{500, 300}));
    }

    // At both common screen widths: the sessions column takes what a terminal needs and the review or
    // the history the rest; a column that closes hands its width back, and the review keeps its
    // width when the history comes and goes.
    void columnsShareTheWidthByWhatTheyShow_data() {
        // The test below runs once per row, each time with a new shell, repository and window.
        QTest::addColumn<int>("width");
        QTest::newRow("1440") << 1440;
        QTest::newRow("1920") << 1920;
    }
    void columnsShareTheWidthByWhatTheyShow() {
        QFETCH(int, width);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(width, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSplitter* split = window.splitter();
        const int handle = split->handleWidth();
        // Outside a review a single column fills the window, and no divider takes part of the
        // width.
        QCOMPARE(shownWidths(split), QList<int>{width});

        testing::setReviewing(*model, true);
        QTRY_VERIFY(!window.widthKeeper()->restoring());
        const int sessions = RepositoryWindowLayout::preferredSessionsWidth(width);
        // Three columns have two dividers between them. With 290 for the sidebar, a 1440 window
        // leaves the review 1150 less the sessions width and both handles.
        QTRY_COMPARE(shownWidths(split), (QList<int>{sessions, 290, width - sessions - 290 - 2 * handle}));
        const int review = shownWidths(split)[2];
        QVERIFY(review >= sessions);
        QVERIFY(sessions >= window.sessionsColumn()->minimumWidth());
        grab(window, QStringLiteral("columns-%1").arg(width));

        // The history may take from the sessions what its log's subjects need, down to their least.
        WindowPresentation::of(*model)->setShowsHistory(true);
        // The size is tested first so that entries 0 and 1 are read only when both columns are
        // there. Two columns have one divider, hence a single handle width.
        QTRY_VERIFY(shownWidths(split).size() == 2 &&
                    shownWidths(split)[0] + shownWidths(split)[1] == width - handle);
        QTRY_VERIFY(shownWidths(split)[0] <= sessions);
        QVERIFY(shownWidths(split)[0] >= window.sessionsColumn()->minimumWidth());
        WindowPresentation::of(*model)->setShowsHistory(false);
        QTRY_VERIFY(!window.widthKeeper()->restoring());
        QTRY_COMPARE(shownWidths(split), (QList<int>{sessions, 290, review}));

        // The user's widths stay through the history and back (the divider moves between its two
        // neighbours).
        drag(split, 2, sessions - 40);
        QCOMPARE(shownWidths(split), (QList<int>{sessions - 40, 330, review}));
        WindowPresentation::of(*model)->setShowsHistory(true);
        QTRY_COMPARE(shownWidths(split).size(), 2);
        QTRY_VERIFY(shownWidths(split).first() <= sessions - 40);
        WindowPresentation::of(*model)->setShowsHistory(false);
        QTRY_VERIFY(!window.widthKeeper()->restoring());
        QTRY_COMPARE(shownWidths(split), (QList<int>{sessions - 40, 330, review}));

        // Hiding the terminal gives its width to the review; closing the review gives all back.
        WindowPresentation::of(*model)->setHidesTerminal(true);
        // The sidebar keeps its 330 and one divider remains, so at 1440 the review gets 1110 less
        // the handle width.
        QTRY_COMPARE(shownWidths(split), (QList<int>{330, width - 330 - handle}));
        WindowPresentation::of(*model)->setHidesTerminal(false);
        testing::setReviewing(*model, false);
        QTRY_COMPARE(shownWidths(split), QList<int>{width});
    }

    void resizingRecordsAndASecondWindowOpensWithTheWidths() {
        TempRepo repo;
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        // The review is on before the window exists, so this window opens straight into the three
        // columns.
        testing::setReviewing(*model, true);
        RepositoryWindow first(repo.path(), model, shell->app.get());
        first.resize(RepositoryWindow::defaultSize);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        // Dragging waits for the first restore, so that the panes are not still being moved by it.
        QTRY_VERIFY(!first.widthKeeper()->restoring());
        drag(first.splitter(), 2, 420);
        drag(first.splitter(), 3, 420 + first.splitter()->handleWidth() + 270);
        first.resize(1200, 800);
        // The expected widths are read from the panes, since the resize may change what the drags
        // set; the records have to follow either way.
        QTRY_COMPARE(WindowPresentation::of(*model)->terminalWidth().value_or(-1),
                     double(shownWidths(first.splitter())[0]));
        QTRY_COMPARE(WindowPresentation::of(*model)->sidebarWidth().value_or(-1),
                     double(shownWidths(first.splitter())[1]));
        // Taken before the second window opens, so the expected widths stay fixed whatever that
        // window records.
        const double terminal = *WindowPresentation::of(*model)->terminalWidth();
        const double sidebar = *WindowPresentation::of(*model)->sidebarWidth();

        RepositoryWindow second(repo.path(), model, shell->app.get());
        second.resize(RepositoryWindow::defaultSize);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QTRY_VERIFY(!second.widthKeeper()->restoring());
        // The second window has a different size from the first, yet its terminal and sidebar must
        // match exactly. The records hold whole pixel widths, so the casts lose nothing.
        QCOMPARE(shownWidths(second.splitter()).mid(0, 2), (QList<int>{int(terminal), int(sidebar)}));
    }

    void givesUpWhenThePanesNeverSettle() {
        TempRepo repo;
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(RepositoryWindow::defaultSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowPresentation::of(*model)->setTerminalWidth(333);
        ReviewWidthKeeper* keeper = window.widthKeeper();
        // Opening the window may already have caused restores, so only the difference from this
        // count is checked.
        const int before = keeper->restoreRuns();
        testing::setReviewing(*model, true);
        // Shown directly on the widget, while the presentation still says there is no history, so
        // the panes never match what the keeper waits for.
        window.historyColumn()->show(); // one pane too many, for good
        QTRY_VERIFY(!keeper->restoring());
        // The first try counts as well: with a last attempt of 4 there would be 5 runs.
        QCOMPARE(keeper->restoreRuns() - before, ReviewWidthKeeper::lastAttempt + 1);
        // Giving up must not record the unsettled panes, so the width set before the review is
        // still there.
        QCOMPARE(WindowPresentation::of(*model)->terminalWidth().value_or(-1), 333.0);
    }
};

// The test class is declared in a source file, so its moc output has to be included after it.
CORVASK_WIDGETS_TEST_MAIN(ReviewWidthKeeperTest)
#include "test_review_width_keeper.moc"
