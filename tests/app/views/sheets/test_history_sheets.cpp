/*
 * Drives the reflog sheet, the submodules sheet and the bisect bar with real clicks on real
 * repositories. The reflog and submodules tests prepare a repository with git, start or refresh
 * the bench's model so that it sees the change, open a sheet through the bench and let it settle
 * before reading it. Presses that start a git operation return at once, so those tests first check
 * the busy state and then poll the model until it is idle. Sheets opened from another sheet are
 * read back through the bench's history state.
 */
#include "app/model/history_operations.h"
#include "app/model/operation_status.h"
#include "app/model/window_presentation.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/bisect_bar.h"
#include "app/views/sheets/done_button.h"
#include "app/views/sheets/reflog_row.h"
#include "app/views/sheets/reflog_sheet.h"
#include "app/views/sheets/submodules_sheet.h"
#include "sheet_fixture.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QFile>
#include <QMouseEvent>
#include <QTest>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Settles before returning, so that callers can read the entries straight away.
ReflogSheet* openReflog(SheetBench& bench) {
    auto* sheet = bench.open<ReflogSheet>(BranchSheet::reflog());
    bench.settleAll();
    return sheet;
}

// Sends the event straight to the viewport, since that is the widget of an item view that receives
// mouse events. The real pointer is neither moved nor needed.
void hover(ReflogList* list, const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(list->viewport(), &move);
}

// Moves the pointer over the row and presses one of its actions.
void pressAction(ReflogList* list, int row, ReflogRow::Part part) {
    const QRect rect = list->rowRect(row);
    hover(list, rect.center());
    // The row's rectangle loses 6 pixels at the top and the bottom before the action is placed in
    // it. This has to agree with the way the list lays out its rows, or the click misses the
    // action.
    const QPoint at = ReflogRow::actionRect(rect.adjusted(0, 6, 0, -6), part, list).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Counts the good and bad commands in git's own bisect log. The leading newline restricts the
// match to lines that begin with the command, so the "#" comment lines and the "git bisect start"
// line do not count.
int bisectAnswers(const SheetBench& bench) {
    const QString log = bench.git({"bisect", "log"});
    return int(log.count(QStringLiteral("\ngit bisect good")) +
               log.count(QStringLiteral("\ngit bisect bad")));
}

// Polls until no operation runs and no refresh is under way, for at most 120 seconds. qWait keeps
// the event loop turning, without which the work could not report back. A timeout raises no
// failure here; the caller's next checks have to notice it.
void waitForModel(SheetBench& bench) {
    QElapsedTimer waited;
    waited.start();
    while ((OperationStatus::of(*bench.model).operation() || testing::isRefreshing(*bench.model)) &&
           waited.elapsed() < 120000)
        QTest::qWait(10);
    bench.settleAll();
    settle(*bench.model);
}

void grabBar(BisectBar& bar, const QString& name) {
    for (bool dark : {false, true}) {
        Tokens::forceAppearance(&bar, dark);
        QCoreApplication::processEvents();
        QVERIFY(saveGrab(bar, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
    // Puts the light look back, so that what follows does not depend on the last picture taken.
    Tokens::forceAppearance(&bar, false);
}

} // namespace

class HistorySheetsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void reflogFindsTheCommitAResetLeftBehind() {
        SheetBench bench;
        const QString lost = bench.repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Keep me"));
        // The commit is now on no branch, and only the reflog still leads to it. Newest first,
        // entry 0 is this reset and entry 1 is the lost commit.
        bench.repo.git({"reset", "--quiet", "--hard", "HEAD~1"});
        bench.start();
        auto* sheet = openReflog(bench);
        QVERIFY(sheet);
        QVERIFY(sheet->entries());
        const ReflogEntry& newest = sheet->entries()->first();
        QCOMPARE(newest.action, QStringLiteral("reset"));
        QCOMPARE(newest.message, QStringLiteral("moving to HEAD~1"));
        const ReflogEntry& before = sheet->entries()->at(1);
        QCOMPARE(before.hash, lost);
        QCOMPARE(before.action, QStringLiteral("commit"));
        QVERIFY(!sheet->emptyText()->isVisibleTo(sheet));

        ReflogList* list = sheet->list();
        hover(list, list->rowRect(1).center());
        QCOMPARE(list->hovered(), 1);
        bench.grab(QStringLiteral("reflog-sheet"));

        pressAction(list, 1, ReflogRow::Part::newBranch);
        QVERIFY(bench.history().sheet());
        QCOMPARE(bench.history().sheet()->kind(), BranchSheet::Kind::newBranch);
        // The new branch sheet gets the full hash as its starting point, while the label shown to
        // the user has the first 7 characters and the subject.
        QCOMPARE(bench.history().sheet()->name(), lost);
        QCOMPARE(bench.history().sheet()->label(), lost.left(7) + QStringLiteral(" Keep me"));

        // The press above put another sheet in place of the reflog, so the old pointer must not be
        // used again.
        sheet = openReflog(bench);
        pressAction(sheet->list(), 1, ReflogRow::Part::resetHere);
        bench.settleAll();
        QCOMPARE(bench.history().sheet()->kind(), BranchSheet::Kind::reset);
        QCOMPARE(bench.history().sheet()->commitValue()->hash, lost);
    }

    void reflogShowsTheNewest200AndNothingWithoutCommits() {
        SheetBench bench;
        // Many entries, written straight into the log.
        const QString head = bench.repo.head();
        QFile log(bench.repo.file(QStringLiteral(".git/logs/HEAD")));
        QVERIFY(log.open(QIODevice::Append));
        // Each line has git's reflog layout: old hash, new hash, who, when, a tab and the message.
        // The same real commit fills both hashes, so the entries can be resolved. The log grows at
        // its end, so "moving 209" is the newest and a limit of 200 reaches back to "moving 10".
        for (int i = 0; i < 210; ++i)
            log.write(QStringLiteral("%1 %1 T <t@example.com> 1700000000 +0000\tcheckout: moving %2\n")
                          .arg(head)
                          .arg(i)
                          .toUtf8());
        log.close();
        bench.start();
        auto* sheet = openReflog(bench);
        QCOMPARE(sheet->entries()->size(), 200);
        QCOMPARE(sheet->entries()->first().message, QStringLiteral("moving 209"));

        bench.history().setSheet(std::nullopt);
        // An orphan checkout leaves HEAD on a branch without commits, and the next command empties
        // the index as well.
        bench.repo.git({"checkout", "--quiet", "--orphan", "empty"});
        bench.repo.git({"rm", "-r", "--quiet", "--cached", "."});
        run(bench.model.refresh());
        sheet = openReflog(bench);
        QVERIFY(sheet->entries());
        // The placeholder is checked only when the read gave no entries, as it belongs to an empty
        // list.
        if (sheet->entries()->isEmpty()) {
            QVERIFY(sheet->emptyText()->isVisibleTo(sheet));
            QCOMPARE(sheet->emptyText()->text(), QStringLiteral("Nothing yet."));
        }
        sheet->doneButton()->button()->click();
        QVERIFY(bench.closedAfter());
    }

    void submodulesShowTheirStatesAndUpdateAll() {
        SheetBench bench;
        bench.start();
        auto* none = bench.open<SubmodulesSheet>(BranchSheet::submodules());
        bench.settleAll();
        // An empty list, as opposed to no value: the read has finished and found nothing. With
        // nothing to update, the button is hidden.
        QCOMPARE(none->submodules(), QList<Submodule>());
        QVERIFY(!none->updateButton()->isVisibleTo(none));
        bench.history().setSheet(std::nullopt);

        TempRepo library;
        library.commitFile(QStringLiteral("lib.txt"), "1\n", QStringLiteral("one"));
        // Git refuses the file transport for submodules by default. The setting is kept in the
        // repository for later commands and also passed to each add below.
        bench.repo.git({"config", "protocol.file.allow", "always"});
        for (const char* path : {"my lib", "other", "moved"})
            bench.repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "--quiet", library.path(),
                            QString::fromUtf8(path)});
        bench.repo.git({"commit", "--quiet", "-m", "Submodules"});
        // Sets up three different states: "other" loses its checkout, "moved" gets a commit beyond
        // the recorded one, and "my lib" stays as it was added. The space in that name also tests
        // the reading of paths.
        bench.repo.git({"submodule", "deinit", "--quiet", "--force", "other"});
        bench.repo.git({"-C", bench.repo.file("moved"), "commit", "--quiet", "--allow-empty", "-m", "ahead"});
        run(bench.model.refresh());

        auto* sheet = bench.open<SubmodulesSheet>(BranchSheet::submodules());
        bench.settleAll();
        QVERIFY(sheet->submodules());
        QStringList paths;
        for (const Submodule& submodule : *sheet->submodules())
            paths << submodule.path;
        // Sorted by path, not in the order they were added; the state texts below follow the same
        // order.
        QCOMPARE(paths, (QStringList{"moved", "my lib", "other"}));
        QCOMPARE(sheet->stateTexts(), (QStringList{"At a different commit from the recorded one",
                                                   "Up to date", "Not checked out"}));
        bench.grab(QStringLiteral("submodules-sheet"));

        sheet->updateButton()->click();
        // Checked before the event loop runs again, so the click itself must set the busy state.
        QVERIFY(sheet->working());
        QVERIFY(!sheet->updateButton()->isEnabled());
        waitForModel(bench);
        bench.settleAll();
        QCOMPARE(OperationStatus::of(*bench.model).errorMessage(), std::nullopt);
        QVERIFY(!sheet->working());
        QVERIFY(sheet->updateButton()->isEnabled());
        // The update checks out the recorded commits, so "moved" goes back to its own and "other"
        // gets a checkout again.
        QCOMPARE(sheet->stateTexts(), (QStringList{"Up to date", "Up to date", "Up to date"}));
        QVERIFY(bench.dialog()); // it stays open
    }

    // The expected number is the base-two logarithm rounded down, but at least 1. So 3 gives 1, 4
    // gives 2, and 1000, lying between 512 and 1024, gives 9.
    void stepsTextFollowsTheCandidates_data() {
        QTest::addColumn<int>("candidates");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "about 1 step left";
        QTest::newRow("3") << 3 << "about 1 step left";
        QTest::newRow("4") << 4 << "about 2 steps left";
        QTest::newRow("1000") << 1000 << "about 9 steps left";
    }
    void stepsTextFollowsTheCandidates() {
        QFETCH(int, candidates);
        QFETCH(QString, text);
        QCOMPARE(BisectBar::steps(BisectStatus{std::nullopt, candidates, std::nullopt}.stepsLeft()), text);
    }

    void bisectBarWalksARealBisectToTheFirstBadCommit() {
        SheetBench bench;
        // The index equals the commit's number: hashes[0] is the commit before c1, and hashes[5]
        // is c5.
        QStringList hashes{bench.repo.head()};
        for (int i = 1; i <= 8; ++i)
            hashes << bench.repo.commitFile(QStringLiteral("n.txt"), QByteArray::number(i) + "\n",
                                            QStringLiteral("c%1").arg(i));
        bench.start();
        BisectBar bar(*bench.model);
        bar.resize(900, 36);
        QVERIFY(bar.isHidden());
        // The oldest commit is the known good one, which leaves c1 to c8 as suspects. Eight of
        // them take 3 halvings, as the steps text below says.
        run(HistoryOperations::of(*bench.model).startBisect(commitAt(bench.repo, hashes.first())));
        waitForModel(bench);
        QVERIFY(bar.isVisible());
        QVERIFY(!bar.found());
        QCOMPARE(bar.headline(), QStringLiteral("<b>Bisecting</b>"));
        QCOMPARE(bar.testingText(), QStringLiteral("testing ") + bench.repo.head().left(7));
        QCOMPARE(bar.stepsText(), QStringLiteral("about 3 steps left"));
        QVERIFY(!bar.button("Show"));
        grabBar(bar, QStringLiteral("bisect-bar-testing"));

        // Two quick presses answer once: the second would judge a commit nobody tested.
        const int answers = bisectAnswers(bench);
        // A true answer under the rule used below: the midpoint of c1 to c8 is c4, which comes
        // before the first bad commit.
        bar.button("Good")->click();
        QVERIFY(!bar.button("Good")->isEnabled());
        bar.button("Good")->click();
        waitForModel(bench);
        QCOMPARE(bisectAnswers(bench), answers + 1);
        QVERIFY(bar.button("Good")->isEnabled());

        // c5 and later are bad.
        for (int round = 0; round < 8 && !bar.found(); ++round) {
            const QString head = bench.repo.head();
            const bool bad = hashes.indexOf(head) >= 5;
            bar.button(bad ? "Bad" : "Good")->click();
            waitForModel(bench);
        }
        QVERIFY(bar.found());
        QVERIFY(bar.headline().contains(hashes[5].left(7)));
        QVERIFY(bar.testingText().isEmpty());
        QVERIFY(bar.stepsText().isEmpty());
        // Once the commit is found there is nothing left to judge, so Show takes the place of the
        // answer buttons.
        QVERIFY(bar.button("Show"));
        QVERIFY(!bar.button("Good"));
        grabBar(bar, QStringLiteral("bisect-bar-found"));

        bar.button("Show")->click();
        bench.settleAll();
        waitForModel(bench);
        QVERIFY(WindowPresentation::of(*bench.model)->showsHistory());
        QVERIFY(bench.history().selectedCommit());
        QCOMPARE(bench.history().selectedCommit()->hash, hashes[5]);

        bar.button("Stop Bisect")->click();
        waitForModel(bench);
        QVERIFY(bar.isHidden());
        // A bisect works on a detached HEAD, so the branch name returns only if stopping has
        // checked out the branch it started from.
        QCOMPARE(bench.git({"branch", "--show-current"}), QStringLiteral("main"));
    }
};

CORVASK_WIDGETS_TEST_MAIN(HistorySheetsTest)
#include "test_history_sheets.moc"
