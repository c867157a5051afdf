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
    struct Pending {
        int milliseconds;
        std::function<void()> done;
        std::weak_ptr<void> handle;
    };
    QList<Pending> started;

    Toasts::Wait wait() {
        return [this](int milliseconds, std::function<void()> done) {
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

ResolvedNotes resolved(int count) {
    ResolvedNotes notes{QUuid::createUuid(), {}};
    for (int index = 0; index < count; ++index)
        notes.notes.append({index, ReviewNote::make(QStringLiteral("/w"), QStringLiteral("a.txt"),
                                                    ReviewNote::Side::new_, 1, {}, {}, QStringLiteral("n"))});
    return notes;
}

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
    int top = Toasts::topPadding;
    for (Toast* toast : toasts.shownToasts()) {
        if (toast->mapTo(window, QPoint()).y() != top || toast->parentWidget()->graphicsEffect())
            return false;
        top += toast->height() + Toasts::spacing;
    }
    return true;
}

} // namespace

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
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("Pushed main to origin."));
        model->reviewState().setLastResolved(resolved(3));
        model->reviewState().setLastDiscard(
            DiscardRecord::lineDiscard(repo.path(), QStringLiteral("src/deep/file.txt"), {}));
        QCOMPARE(texts(toasts), (QStringList{"Discarded changes in file.txt.", "Resolved 3 notes.",
                                             "Pushed main to origin."}));
        QCOMPARE(buttonTexts(toasts.toast(Kind::discard)), QStringList{"Undo"});
        QCOMPARE(buttonTexts(toasts.toast(Kind::resolved)), QStringList{"Undo"});
        QCOMPARE(buttonTexts(toasts.toast(Kind::notice)), QStringList{});
        QCOMPARE(toasts.toast(Kind::notice)->dismissButton()->accessibleName(), QStringLiteral("Dismiss"));

        // Once arrived: 8 pixels apart, the first 48 pixels down, right edges 16 pixels in.
        QTRY_VERIFY(arrived(toasts, &window));
        const QList<Toast*> shown = toasts.shownToasts();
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
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("n"));
        model->reviewState().setLastResolved(resolved(1));
        model->reviewState().setLastDiscard(
            DiscardRecord::lineDiscard(repo.path(), QStringLiteral("a.txt"), {}));
        for (Kind kind : {Kind::discard, Kind::resolved, Kind::notice})
            toasts.toast(kind)->dismissButton()->click();
        QVERIFY(!model->status().notice());
        QVERIFY(!model->reviewState().lastResolved());
        QVERIFY(!model->reviewState().lastDiscard());
        QVERIFY(toasts.shownToasts().isEmpty());
        QVERIFY(!waits.running(0) && !waits.running(1));
    }

    void noticeTimerIsKeyedByItsText() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("first"));
        QCOMPARE(waits.started.size(), 1);
        QCOMPARE(waits.started[0].milliseconds, Toasts::autoDismissMilliseconds);
        OperationStatusWriter::setNotice(model->status(),
                                         QStringLiteral("first")); // the same text keeps its timer
        QCOMPARE(waits.started.size(), 1);
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("second"));
        QCOMPARE(waits.started.size(), 2);
        QVERIFY(!waits.running(0));
        waits.started[0].done(); // an old timer that fires anyway leaves the new notice alone
        QCOMPARE(model->status().notice(), QStringLiteral("second"));
        waits.end(1);
        QCOMPARE(model->status().notice(), std::nullopt);
        QVERIFY(!toasts.toast(Kind::notice));
    }

    void resolvedTimerIsKeyedByItsId() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        model->reviewState().setLastResolved(resolved(2));
        toasts.toast(Kind::resolved)->dismissButton()->click();
        const ResolvedNotes other = resolved(1);
        model->reviewState().setLastResolved(other);
        QCOMPARE(waits.started.size(), 2);
        waits.started[0].done();
        QCOMPARE(model->reviewState().lastResolved(), other);

        // Undo puts the notes back through the model.
        const ResolvedNotes taken = resolved(2);
        model->reviewState().setLastResolved(taken);
        QVERIFY(model->reviewState().record().notes.isEmpty());
        toasts.toast(Kind::resolved)->buttons().first()->click();
        QCOMPARE(model->reviewState().record().notes.size(), 2);
        QCOMPARE(model->reviewState().record().notes.first().id, taken.notes.first().note.id);
        QCOMPARE(model->reviewState().lastResolved(), std::nullopt);
        QVERIFY(!toasts.toast(Kind::resolved));
        QTRY_VERIFY(!model->reviewState().isSavingRecord());
    }

    void branchFollowsACommitNotice() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("Pushed main to origin."));
        QCOMPARE(buttonTexts(toasts.toast(Kind::notice)), QStringList{});
        OperationStatusWriter::setNotice(
            model->status(),
            QStringLiteral("A commit was created. Switch to Branch to keep reading the work."));
        QCOMPARE(buttonTexts(toasts.toast(Kind::notice)), QStringList{"Branch"});
        toasts.toast(Kind::notice)->buttons().first()->click();
        QVERIFY(model->reviewState().isReviewing());
        QTRY_COMPARE_WITH_TIMEOUT(model->reviewState().scope(), DiffScope::branch, 20000);
        QCOMPARE(model->status().notice(), std::nullopt);
        settle(*model);
    }

    void undoRestoresTheCapturedDiscard() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("dir/a.txt"), "one\n");
        repo.write(QStringLiteral("dir/a.txt"), "two\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        run(model->reviewOperations().discard(changedFile(*model, QStringLiteral("dir/a.txt")),
                                              std::nullopt));
        QCOMPARE(repo.read(QStringLiteral("dir/a.txt")), QByteArray("one\n"));
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        QCOMPARE(toasts.toast(Kind::discard)->label()->text(), QStringLiteral("Discarded changes in a.txt."));
        QPushButton* undo = toasts.toast(Kind::discard)->buttons().first();
        undo->click();
        QVERIFY(!undo->isEnabled()); // one undo at a time
        QTRY_COMPARE_WITH_TIMEOUT(model->reviewState().lastDiscard(), std::nullopt, 20000);
        QCOMPARE(repo.read(QStringLiteral("dir/a.txt")), QByteArray("two\n"));
        QVERIFY(!toasts.toast(Kind::discard));
        QVERIFY(waits.started.isEmpty());
        settle(*model);
    }

    void longNoticesWrapWithinTheColumn() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        const QString longNotice = QStringLiteral("Rebased feature onto main. 14 commits were replayed and "
                                                  "the branch now starts at the tip of main, "
                                                  "so the review shows the work again from there.");
        for (const int width : {1400, 360}) {
            QWidget window;
            window.resize(width, 600);
            ManualWaits waits;
            Toasts toasts(model.model(), &window, waits.wait());
            OperationStatusWriter::setNotice(model->status(), QStringLiteral("Fetched."));
            QVERIFY(toasts.toast(Kind::notice)->isOneLine());
            OperationStatusWriter::setNotice(model->status(), longNotice);
            Toast* toast = toasts.toast(Kind::notice);
            QVERIFY(!toast->isOneLine());
            QVERIFY(toast->width() <= Toasts::columnWidth);
            QVERIFY(toast->width() <= width - Toasts::trailingPadding);
            QVERIFY(toast->height() > 2 * toast->label()->fontMetrics().height());
            model->status().dismissNotice();
        }
    }

    void textsArePlain() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        QWidget window;
        ManualWaits waits;
        Toasts toasts(model.model(), &window, waits.wait());
        OperationStatusWriter::setNotice(model->status(), QStringLiteral("Created <b>x</b>"));
        QCOMPARE(toasts.toast(Kind::notice)->label()->textFormat(), Qt::PlainText);
        model->reviewState().setLastDiscard(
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
            window.setAutoFillBackground(true);
            Tokens::forceAppearance(&window, dark);
            window.resize(620, 300);
            ManualWaits waits;
            Toasts toasts(model.model(), &window, waits.wait());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            model->reviewState().setLastDiscard(
                DiscardRecord::lineDiscard(repo.path(), QStringLiteral("src/app/main.cpp"), {}));
            model->reviewState().setLastResolved(resolved(3));
            OperationStatusWriter::setNotice(
                model->status(),
                QStringLiteral("A commit was created. Switch to Branch to keep reading the work."));
            QTRY_VERIFY(arrived(toasts, &window));
            QVERIFY(window.grab().save(folder +
                                       QStringLiteral("/toasts-%1.png")
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            model->reviewState().setLastDiscard(std::nullopt);
            model->reviewState().setLastResolved(std::nullopt);
            model->status().dismissNotice();
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(ToastsTest)
#include "test_toasts.moc"
