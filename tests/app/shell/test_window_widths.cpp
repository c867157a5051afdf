/*
 * Lays out the repository window in ten arrangements at four widths and fails on any column,
 * button or wrapped text that does not fit. A Fixture supplies a repository with enough in it to
 * fill the window. The test first shows the history and waits for the model to load, then adds the
 * note and sessions, switches to the arrangement under test and resizes. After each change
 * settle() lets the layout come to rest, and layoutFaults() then walks the widgets and returns its
 * findings as text. State shared through the model and the preferences is put back at the end.
 */
#include "app/model/changes_state.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/repository_window.h"
#include "app/ui/tokens.h"
#include "kit/history/bisect_status.h"
#include "kit/review/review_record.h"
#include "kit/sessions/pane_axis.h"
#include "kit/sessions/session_kind.h"
#include "shell_fakes.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/review_state_writer.h"
#include "support/temp_repo.h"
#include "support/whole_text.h"
#include "support/widgets_test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>

using namespace corvask;
using namespace corvask::testing;

namespace {

// One arrangement of the window, written as a positional list in the table below, so the order of
// the fields matters. The last two may be left out and are then false.
struct Layout {
    bool isReviewing;
    bool hidesTerminal;
    bool showsHistory;
    bool showsBranches;
    bool findsInDiff = false;
    bool bisects = false;
};

// A repository with history to show, a changed file with a note sent to an agent on it, and seven
// tabs of sessions not started yet, the current one split in three.
struct Fixture {
    TempRepo repo;
    RepositoryModel* model = nullptr;

    // Makes four commits and then one uncommitted change, and only after that asks the registry
    // for the model.
    Fixture() {
        QByteArray lines;
        for (int line = 1; line <= 8; ++line)
            lines += QByteArray::number(line) + '\n';
        repo.commitFile(QStringLiteral("a.txt"), lines, QStringLiteral("Add the numbered lines"));
        repo.commitFile(
            QStringLiteral("b.txt"), "b\n",
            QStringLiteral("Give the numbered lines a neighbour whose subject runs long enough to "
                           "be cut in a narrow log"));
        repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Add a third file"));
        repo.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("Add a fourth file"));
        // The text "5\n" occurs once in the numbers 1 to 8, so exactly one line of a.txt differs
        // from the commit.
        lines.replace("5\n", "five\n");
        repo.write(QStringLiteral("a.txt"), lines);
        model = RepositoryRegistry::shared().model(repo.path());
    }

    // A bisect between the first commit and the last, testing one of the two between.
    void bisect() {
        // The commit without parents is the first one; trimmed() drops the newline that git prints
        // after its hash.
        const QString first =
            repo.git({QStringLiteral("rev-list"), QStringLiteral("--max-parents=0"), QStringLiteral("HEAD")})
                .trimmed();
        // The edit to a.txt is put away before bisect checks out another commit. This is why the
        // test expects no changed files while bisecting.
        repo.git({QStringLiteral("stash"), QStringLiteral("-q")});
        // HEAD is given as bad and the first commit as good. Of four commits that leaves the
        // second and the third to test, and git checks one of them out.
        repo.git({QStringLiteral("bisect"), QStringLiteral("start"), QStringLiteral("HEAD"), first});
    }

    // Once the model has loaded: the note and the sessions.
    void fill() {
        ReviewNote note = ReviewNote::make(testing::selectedWorktree(*model), QStringLiteral("a.txt"),
                                           ReviewNote::Side::new_, 5, QStringLiteral("five"), QString(),
                                           QStringLiteral("Spell the number with digits again."));
        note.status = ReviewNote::Status::requested;
        // An age of some length beside the card's actions.
        note.createdAt = note.createdAt.addDays(-20);
        // The record is taken, extended and set again as a whole, so anything it already held is
        // kept.
        ReviewRecord record = ReviewState::of(*model).record();
        record.notes.append(note);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        SessionStore& sessions = SessionStore::of(*model);
        for (const SessionKind kind :
             {SessionKind::claude, SessionKind::shell, SessionKind::codex, SessionKind::shell,
              SessionKind::claude, SessionKind::codex, SessionKind::claude})
            sessions.open(kind, testing::selectedWorktree(*model), false);
        // Each split adds one pane, so two of them turn the current tab into three panes side by
        // side.
        sessions.split(PaneAxis::horizontal, testing::selectedWorktree(*model), false);
        sessions.split(PaneAxis::horizontal, testing::selectedWorktree(*model), false);
    }
};

// Lets the columns and what they hold settle after a change of layout or width.
void settle() {
    // Laying out one widget can post new layout requests for those inside it, so a single turn may
    // not reach the innermost. The explicit call delivers requests that are still queued after the
    // events were processed.
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// Names a widget for a failure message as its class, followed by "#" and the object name when it
// has one.
QString nameOf(const QWidget* widget) {
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QLatin1Char('#') + name);
}

// What is wrong with the window as it is laid out now: columns of any split that overlap or leave the
// window, buttons whose text (or symbol) does not show whole, and wrapped texts cut short of their end.
// The tabs scrolled out of the strip are meant to be out of sight.
QStringList layoutFaults(const RepositoryWindow& window) {
    // Gathers every fault instead of stopping at the first, so one failed run names all that is
    // wrong at that width. An empty list means that everything fits.
    QStringList faults;
    const QRect inside = window.rect();
    // The search is recursive, so splits nested inside other splits are checked too.
    for (const QSplitter* split : window.findChildren<QSplitter*>()) {
        if (!split->isVisible()) continue;
        // Kept per split: only columns of the same split are compared, since a nested split
        // rightly lies within a column of the outer one.
        QList<QPair<const QWidget*, QRect>> columns;
        for (int i = 0; i < split->count(); ++i) {
            const QWidget* column = split->widget(i);
            if (!column->isVisible()) continue;
            // A column's own position is relative to its split, so it is mapped to the window
            // before it is compared with the window's rectangle.
            const QRect placed(column->mapTo(&window, QPoint()), column->size());
            if (!inside.contains(placed))
                faults.append(QStringLiteral("%1 at %2..%3 leaves the window")
                                  .arg(nameOf(column))
                                  .arg(placed.left())
                                  .arg(placed.right()));
            // Compares with the columns already seen, so each pair is tested once. Neighbours that
            // touch do not intersect: 0..99 and 100..199 are fine, while a second column starting
            // at 99 overlaps.
            for (const auto& [other, rect] : std::as_const(columns))
                if (rect.intersects(placed))
                    faults.append(QStringLiteral("%1 overlaps %2").arg(nameOf(column), nameOf(other)));
            columns.append({column, placed});
        }
    }
    // May be null when the window has no such strip; the check below then skips no button on its
    // account.
    const QWidget* strip = window.findChild<QScrollArea*>(QStringLiteral("tabStrip"));
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || (strip && strip->isAncestorOf(button))) continue;
        // An empty reason means that the button shows whole.
        if (const QString reason = cutReason(*button, window); !reason.isEmpty())
            faults.append(nameOf(button) + QLatin1Char(' ') + reason);
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // Labels that do not wrap are left out, so a single line that is shortened on purpose is
        // no fault.
        if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
        if (const QString reason = cutReason(*label, window); !reason.isEmpty())
            faults.append(nameOf(label) + QLatin1Char(' ') + reason);
    }
    return faults;
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class WindowWidthsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    // Set once, before any test asks the registry for a model, since fill() needs a session store
    // behind each one.
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }
    void init() { shell = std::make_unique<FakeShell>(); }
    void cleanup() {
        // The preferences are shared by the whole process, so a layout without branches would
        // otherwise carry over into the next row. It is done here because cleanup() also runs
        // after a failed check.
        Preferences::shared().setHistoryShowsBranches(true);
        shell.reset();
    }

    // In every layout, at the window's least width and at the widths it was tried at, the columns lie
    // side by side inside the window and every button reads whole. The three layouts a user meets first
    // are grabbed at each width, light and dark.
    void everyColumnFitsAtEveryWidth_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("grab"); // empty: none
        QTest::newRow("sessions") << Layout{false, false, false, true} << QStringLiteral("sessions");
        QTest::newRow("review") << Layout{true, false, false, true} << QStringLiteral("review");
        QTest::newRow("review without the terminal") << Layout{true, true, false, true} << QString();
        QTest::newRow("review finding in the diff") << Layout{true, false, false, true, true} << QString();
        QTest::newRow("sessions while bisecting")
            << Layout{false, false, false, true, false, true} << QStringLiteral("bisect");
        QTest::newRow("history while bisecting") << Layout{true, false, true, true, false, true} << QString();
        QTest::newRow("history") << Layout{true, false, true, true} << QStringLiteral("history");
        QTest::newRow("history without branches") << Layout{true, false, true, false} << QString();
        QTest::newRow("history alone") << Layout{true, true, true, true} << QString();
        QTest::newRow("history alone without branches") << Layout{true, true, true, false} << QString();
    }
    void everyColumnFitsAtEveryWidth() {
        QFETCH(Layout, layout);
        QFETCH(QString, grab);
        // Declared before the window, so the window is destroyed first and the repository outlives
        // it.
        Fixture fixture;
        // Done before the window exists and the model is waited for, so loading sees the bisect
        // and not the edited file.
        if (layout.bisects) fixture.bisect();
        RepositoryModel* model = fixture.model;
        RepositoryWindow window(fixture.repo.path(), model, shell->app.get());
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The history loads once it is shown.
        ReviewState::of(*model).setIsReviewing(true);
        WindowPresentation::of(*model)->setShowsHistory(true);
        HistoryModel& history = *HistoryModel::of(*model);
        // Two commits are enough to wait for: even the earlier of the two that bisect may check
        // out has the first commit behind it.
        QTRY_VERIFY_WITH_TIMEOUT(history.commits().size() >= 2, 20000);
        // These waits come before fill(), which relies on a loaded model to know the selected
        // worktree.
        QTRY_COMPARE_WITH_TIMEOUT(ChangesState::of(*model).changes().size(), layout.bisects ? 0 : 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(HistoryState::of(*model).bisect().has_value(), layout.bisects, 20000);
        fixture.fill();
        // With a commit selected, the history layouts have details to show and not just a list.
        history.select(history.commits().first());

        // Every switch is set for every row, because showing the history above left some of them
        // on.
        Preferences::shared().setHistoryShowsBranches(layout.showsBranches);
        ReviewState::of(*model).setIsReviewing(layout.isReviewing);
        WindowPresentation::of(*model)->setHidesTerminal(layout.hidesTerminal);
        WindowPresentation::of(*model)->setShowsHistory(layout.showsHistory);
        WindowPresentation::of(*model)->setIsFindingInDiff(layout.findsInDiff);
        settle();
        // A width of 0 is below what the window allows, so it ends up at its least width. The
        // failure message therefore gives both the real width and the one asked for.
        for (const int width : {0, 1022, 1440, 3840}) {
            window.resize(width, 900);
            settle();
            const QStringList faults = layoutFaults(window);
            QVERIFY2(faults.isEmpty(),
                     qPrintable(QStringLiteral("%1 px wide (asked %2): ").arg(window.width()).arg(width) +
                                faults.join(QStringLiteral("; "))));
            // The file name carries the width asked for, which at 0 would not be the width in the
            // picture.
            if (grab.isEmpty() || width == 0) continue;
            // Dark comes last and stays on, so in a layout with grabs the next width is checked in
            // dark. A name comes out as window-review-1440-dark.png.
            for (const bool dark : {false, true}) {
                Tokens::forceAppearance(&window, dark);
                settle();
                QVERIFY(saveGrab(window, QStringLiteral("window-%1-%2-%3.png")
                                             .arg(grab)
                                             .arg(width)
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
        WindowPresentation::of(*model)->setIsFindingInDiff(false);
        WindowPresentation::of(*model)->setShowsHistory(false);
        WindowPresentation::of(*model)->setHidesTerminal(false);
        ReviewState::of(*model).setIsReviewing(false);
    }
};

CORVASK_WIDGETS_TEST_MAIN(WindowWidthsTest)
#include "test_window_widths.moc"
