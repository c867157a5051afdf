/*
 * Checks how Toasts mirrors three model properties, the last discard, the last resolved notes and
 * the operation notice, as a stack of toasts in a window. Tests set a property, look at the toast
 * at once, then click its button or end its wait and read the property back, since a toast goes
 * away by its property being cleared. Real timers are replaced by ManualWaits, which is declared
 * before the Toasts that use it and so outlives them. Tests that start the model settle it before
 * the model and its repository are destroyed.
 */
#include "app/model/operation_status.h"
#include "app/model/repository_fixture.h"
#include "app/model/resolved_notes.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/shell/toasts.h"
#include "app/ui/toast.h"
#include "app/ui/tokens.h"
#include "kit/git/diff_scope.h"
#include "kit/review/discard_record.h"
#include "kit/review/review_record.h"
#include "support/operation_status_writer.h"
#include "support/widgets_test_main.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

using Kind = Toasts::Kind;

namespace {

// Waits that end only when the test says so.
struct ManualWaits {
    // One wait that was asked for. The handle is weak, so this record does not keep the wait
    // alive: once the toasts let go of their handle, the wait counts as cancelled.
    struct Pending {
        int milliseconds;
        std::function<void()> done;
        std::weak_ptr<void> handle;
    };
    // Entries are added and never removed, so an index is the order of starting and the size is
    // the number of waits started so far, cancelled ones included.
    QList<Pending> started;

    // The returned function captures this object, which must therefore stay in place for as long
    // as the toasts can start a wait.
    Toasts::Wait wait() {
        return [this](int milliseconds, std::function<void()> done) {
            // The number has no meaning; its lifetime is what counts. Once this function returns,
            // the caller holds the sole owning pointer, so dropping that pointer expires the weak
            // handle.
            auto handle = std::make_shared<int>(0);
            started.append({milliseconds, std::move(done), handle});
            return std::shared_ptr<void>(handle);
        };
    }
    // Ends the wait as its timer would: only while its toast still holds it.
    void end(qsizetype index) {
        if (!started[index].handle.expired()) started[index].done();
    }
    bool running(qsizetype index) const { return !started[index].handle.expired(); }
};

// Each call makes a new id, so two batches differ even with equal counts. Each note is paired with
// its position in the batch.
ResolvedNotes resolved(int count) {
    ResolvedNotes notes{QUuid::createUuid(), {}};
    for (int index = 0; index < count; ++index)
        notes.notes.append({index, ReviewNote::make(QStringLiteral("/w"), QStringLiteral("a.txt"),
                                                    ReviewNote::Side::new_, 1, {}, {}, QStringLiteral("n"))});
    return notes;
}

// Lists the texts from the top toast down, the order in which arrived() measures them.
QStringList texts(const Toasts& toasts) {
    QStringList list;
    for (Toast* toast : toasts.shownToasts())
        list.append(toast->label()->text());
    return list;
}

QStringList buttonTexts(Toast* toast) {
    QStringList list;
    for (QPushButton* button : toast->buttons())
        list.append(button->text());
    return list;
}

// Whether the toasts stand where they end up: the first 48 pixels down, each 8 below the last, and
// drawn straight (their fade over).
bool arrived(const Toasts& toasts, QWidget* window) {
    // Holds the top edge expected for the next toast. With a first toast 40 pixels high, the
    // second is expected at 48 + 40 + 8 = 96. With no toasts the answer is true.
    int top = Toasts::topPadding;
    for (Toast* toast : toasts.shownToasts()) {
        // The position is mapped to the window because a toast sits inside another widget, and
        // that parent is also the one carrying the fade effect.
        if (toast->mapTo(window, QPoint()).y() != top || toast->parentWidget()->graphicsEffect())
            return false;
        top += toast->height() + Toasts::spacing;
    }
    return true;
}

} // namespace

// One set of watchers serves the models of all tests, while repository, model, window and toasts
// are made anew in each.
class ToastsTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    void threeToastsStackInOrder() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        window.resize(1000, 600);
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        window.show();
        // The properties are set in the reverse of the order expected on screen, so toasts simply
        // added below one another as they come would fail the comparison.
        OperationStatusWriter::setNotice(OperationStatus::of(*model),
                                         QStringLiteral("Pushed main to origin."));
        ReviewState::of(*model).setLastResolved(resolved(3));
        ReviewState::of(*model).setLastDiscard(
            DiscardRecord::lineDiscard(repo.path(), QStringLiteral("src/deep/file.txt"), {}));
        // The discard text names the file without its folders: src/deep/file.txt becomes file.txt.
        QCOMPARE(texts(toasts), (QStringList{"Discarded changes in file.txt.", "Resolved 3 notes.",
                                             "Pushed main to origin."}));
        QCOMPARE(buttonTexts(toasts.toast(Kind::discard)), QStringList{"Undo"});
        QCOMPARE(buttonTexts(toasts.toast(Kind::resolved)), QStringList{"Undo"});
        QCOMPARE(buttonTexts(toasts.toast(Kind::notice)), QStringList{});
        QCOMPARE(toasts.toast(Kind::notice)->dismissButton()->accessibleName(), QStringLiteral("Dismiss"));

        // Once arrived: 8 pixels apart, the first 48 pixels down, right edges 16 pixels in.
        QTRY_VERIFY(arrived(toasts, &window));
        const QList<Toast*> shown = toasts.shownToasts();
        // Mapping the point at the toast's own width gives its right edge, expected at 1000 - 16 =
        // 984 in this window.
        for (Toast* toast : shown)
            QCOMPARE(toast->mapTo(&window, QPoint(toast->width(), 0)).x(),
                     window.width() - Toasts::trailingPadding);

        QCOMPARE(Toasts::resolvedText(1), QStringLiteral("Resolved a note."));
        // The discard toast has no timer: only the other two started one.
        QCOMPARE(waits.started.size(), 2);
    }

    void dismissClearsEachProperty() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        window.resize(1000, 600);
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("n"));
        ReviewState::of(*model).setLastResolved(resolved(1));
        ReviewState::of(*model).setLastDiscard(
            DiscardRecord::lineDiscard(repo.path(), QStringLiteral("a.txt"), {}));
        // A click must clear the property behind the toast, not just hide the widget; otherwise
        // the model would still hold what the user dismissed.
        for (Kind kind : {Kind::discard, Kind::resolved, Kind::notice})
            toasts.toast(kind)->dismissButton()->click();
        QVERIFY(!OperationStatus::of(*model).notice());
        QVERIFY(!ReviewState::of(*model).lastResolved());
        QVERIFY(!ReviewState::of(*model).lastDiscard());
        QVERIFY(toasts.shownToasts().isEmpty());
        // Wait 0 belongs to the notice and wait 1 to the resolved notes, in the order they were
        // set. Dismissing a toast must also let go of its wait.
        QVERIFY(!waits.running(0) && !waits.running(1));
    }

    // The window is never shown here: toasts and their waits follow the model without it.
    void noticeTimerIsKeyedByItsText() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("first"));
        QCOMPARE(waits.started.size(), 1);
        QCOMPARE(waits.started[0].milliseconds, Toasts::autoDismissMilliseconds);
        OperationStatusWriter::setNotice(OperationStatus::of(*model),
                                         QStringLiteral("first")); // the same text keeps its timer
        QCOMPARE(waits.started.size(), 1);
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("second"));
        QCOMPARE(waits.started.size(), 2);
        // The new text has to release the old wait as well as start its own.
        QVERIFY(!waits.running(0));
        waits.started[0].done(); // an old timer that fires anyway leaves the new notice alone
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("second"));
        // Wait 1 is still held, so it runs and clears the notice it was started for.
        waits.end(1);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QVERIFY(!toasts.toast(Kind::notice));
    }

    // A wait belongs to one batch of notes, so the callback of a dismissed batch must not clear
    // the batch that came after it.
    void resolvedTimerIsKeyedByItsId() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        ReviewState::of(*model).setLastResolved(resolved(2));
        toasts.toast(Kind::resolved)->dismissButton()->click();
        const ResolvedNotes other = resolved(1);
        ReviewState::of(*model).setLastResolved(other);
        QCOMPARE(waits.started.size(), 2);
        // Called directly, past the check in end(), to act as a timer that fires although its
        // toast has gone.
        waits.started[0].done();
        QCOMPARE(ReviewState::of(*model).lastResolved(), other);

        // Undo puts the notes back through the model.
        const ResolvedNotes taken = resolved(2);
        ReviewState::of(*model).setLastResolved(taken);
        // The record is empty before the click, so the two notes found afterwards can have come
        // from the undo alone. Comparing the first id shows that the same notes return, in their
        // order.
        QVERIFY(ReviewState::of(*model).record().notes.isEmpty());
        toasts.toast(Kind::resolved)->buttons().first()->click();
        QCOMPARE(ReviewState::of(*model).record().notes.size(), 2);
        QCOMPARE(ReviewState::of(*model).record().notes.first().id, taken.notes.first().note.id);
        QCOMPARE(ReviewState::of(*model).lastResolved(), std::nullopt);
        QVERIFY(!toasts.toast(Kind::resolved));
        // Undo also starts saving the record. The test waits for that, as the repository folder is
        // temporary and goes when the test ends.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
    }

    // The Branch button depends on the notice: a push notice has none, while the one telling of a
    // new commit gets it in the same toast slot.
    void branchFollowsACommitNotice() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        OperationStatusWriter::setNotice(OperationStatus::of(*model),
                                         QStringLiteral("Pushed main to origin."));
        QCOMPARE(buttonTexts(toasts.toast(Kind::notice)), QStringList{});
        OperationStatusWriter::setNotice(
            OperationStatus::of(*model),
            QStringLiteral("A commit was created. Switch to Branch to keep reading the work."));
        QCOMPARE(buttonTexts(toasts.toast(Kind::notice)), QStringList{"Branch"});
        // Reviewing is on as soon as the click returns, but the scope changes later, so the scope
        // is waited for.
        toasts.toast(Kind::notice)->buttons().first()->click();
        QVERIFY(ReviewState::of(*model).isReviewing());
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*model).scope(), DiffScope::branch, 20000);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        settle(*model);
    }

    // The discard is made by a real operation before the toasts exist, so the new Toasts has to
    // show a property that was set earlier. It also gives the record real content to restore:
    // "two" is discarded to the committed "one" and must come back.
    void undoRestoresTheCapturedDiscard() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("dir/a.txt"), "one\n");
        repo.write(QStringLiteral("dir/a.txt"), "two\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        run(ReviewOperations::of(*model).discard(changedFile(*model, QStringLiteral("dir/a.txt")),
                                                 std::nullopt));
        QCOMPARE(repo.read(QStringLiteral("dir/a.txt")), QByteArray("one\n"));
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        QCOMPARE(toasts.toast(Kind::discard)->label()->text(), QStringLiteral("Discarded changes in a.txt."));
        QPushButton* undo = toasts.toast(Kind::discard)->buttons().first();
        undo->click();
        QVERIFY(!undo->isEnabled()); // one undo at a time
        // The undo runs on after the click. The record is cleared at its end, so the file is read
        // after that and not before.
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*model).lastDiscard(), std::nullopt, 20000);
        QCOMPARE(repo.read(QStringLiteral("dir/a.txt")), QByteArray("two\n"));
        QVERIFY(!toasts.toast(Kind::discard));
        // Neither the discard toast nor its undo may start a timer, since discards are to stay
        // until the user acts.
        QVERIFY(waits.started.isEmpty());
        settle(*model);
    }

    void longNoticesWrapWithinTheColumn() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        const QString longNotice = QStringLiteral("Rebased feature onto main. 14 commits were replayed and "
                                                  "the branch now starts at the tip of main, "
                                                  "so the review shows the work again from there.");
        // At 1400 pixels the column width is the limit that counts; at 360 the toast must also
        // stay within 360 - 16 = 344.
        for (const int width : {1400, 360}) {
            QWidget window;
            window.resize(width, 600);
            ManualWaits waits;
            Toasts toasts(model.model(), &window, waits.wait());
            // A short notice comes first, so the long one has to turn a single-line toast into a
            // wrapped one.
            OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("Fetched."));
            QVERIFY(toasts.toast(Kind::notice)->isOneLine());
            OperationStatusWriter::setNotice(OperationStatus::of(*model), longNotice);
            // Fetched again after the text changed, rather than relying on the earlier toast still
            // being the one shown.
            Toast* toast = toasts.toast(Kind::notice);
            QVERIFY(!toast->isOneLine());
            QVERIFY(toast->width() <= Toasts::columnWidth);
            QVERIFY(toast->width() <= width - Toasts::trailingPadding);
            // More than twice the line height means that the text really takes several lines and
            // is not cut to one.
            QVERIFY(toast->height() > 2 * toast->label()->fontMetrics().height());
            // The model is shared by both widths, so its notice is cleared before the next window
            // is built.
            OperationStatus::of(*model).dismissNotice();
        }
    }

    // Notices and file names can contain markup characters. With the plain text format a label
    // shows them as typed, where Qt's automatic format could take "<b>x</b>" for bold text.
    void textsArePlain() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("Created <b>x</b>"));
        QCOMPARE(toasts.toast(Kind::notice)->label()->textFormat(), Qt::PlainText);
        ReviewState::of(*model).setLastDiscard(
            DiscardRecord::lineDiscard(repo.path(), QStringLiteral("<i>b</i>.txt"), {}));
        QCOMPARE(toasts.toast(Kind::discard)->label()->textFormat(), Qt::PlainText);
    }

    void grabsInLightAndDark() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            QWidget window;
            // Makes the window paint its own background, so the saved picture shows the toasts on
            // the color of the appearance.
            window.setAutoFillBackground(true);
            // The appearance is set before the toasts are built, so they are created in the right
            // one.
            Tokens::forceAppearance(&window, dark);
            window.resize(620, 300);
            ManualWaits waits;
            Toasts toasts(model.model(), &window, waits.wait());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            ReviewState::of(*model).setLastDiscard(
                DiscardRecord::lineDiscard(repo.path(), QStringLiteral("src/app/main.cpp"), {}));
            ReviewState::of(*model).setLastResolved(resolved(3));
            OperationStatusWriter::setNotice(
                OperationStatus::of(*model),
                QStringLiteral("A commit was created. Switch to Branch to keep reading the work."));
            // A grab taken earlier would catch the toasts while still moving or half faded.
            QTRY_VERIFY(arrived(toasts, &window));
            QVERIFY(window.grab().save(folder +
                                       QStringLiteral("/toasts-%1.png")
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // The model outlives this round's window and toasts. Left set, the properties would
            // already fill the next round's Toasts when it is created.
            ReviewState::of(*model).setLastDiscard(std::nullopt);
            ReviewState::of(*model).setLastResolved(std::nullopt);
            OperationStatus::of(*model).dismissNotice();
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(ToastsTest)
#include "test_toasts.moc"
