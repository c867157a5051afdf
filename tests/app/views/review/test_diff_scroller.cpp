/*
 * Checks where a diff view's scroll bar lands when a file or a hunk is asked for through the
 * model. A test sets a target on WindowPresentation for a file or on ReviewState for a hunk, the
 * scroller takes it up and clears it, and the test compares the bar or a row's rectangle with the
 * place expected. File targets land at once, while hunk targets are animated and have to be waited
 * for. One repository, model and area serve the tests, except the one about a huge diff, which
 * makes its own; the bar goes back to the top before each test.
 */
#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/diff_scroller.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

#include <QScrollBar>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Kind = DiffArea::RowKind;

// Lines are counted from 1 and replacements carry no newline of their own: numbered(3, {{2,
// "two"}}) gives "1\ntwo\n3\n".
QByteArray numbered(int count, const QHash<int, QByteArray>& replaced = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, QByteArray::number(i)) + '\n';
    return text;
}

// Padded to two digits so that names sort as their indexes do, f02 before f10. The tests rely on
// this when they use one index both for name() and for a row's file.
QString name(int index) {
    return QStringLiteral("f%1.txt").arg(index, 2, 10, QLatin1Char('0'));
}

// Finds the first matching row, or -1 if there is none. A negative hunk matches whatever hunk the
// row has, as wanted for file headers.
int rowOf(const DiffArea& area, Kind kind, int file, int hunk = -1) {
    const auto& rows = area.rows();
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[size_t(i)].kind == kind && rows[size_t(i)].file == file &&
            (hunk < 0 || rows[size_t(i)].hunk == hunk))
            return i;
    return -1;
}

} // namespace

class DiffScrollerTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;
    TempRepo repo;
    ViewModel model;
    std::unique_ptr<DiffArea> area;

    DiffScroller* scroller() const { return area->findChild<DiffScroller*>(); }
    QScrollBar* bar() const { return area->verticalScrollBar(); }

  private Q_SLOTS:
    // Forty files of 30 lines, each with two hunks, in an area that shows a few at a time.
    void initTestCase() {
        for (int i = 0; i < 40; ++i)
            repo.write(name(i), numbered(30));
        repo.commit();
        for (int i = 0; i < 40; ++i)
            repo.write(name(i), numbered(30, {{3, "three"}, {25, "twenty-five"}}));
        model = makeViewModel(repo.path(), watchers);
        run(model.start());
        area = std::make_unique<DiffArea>(model.get());
        area->resize(700, 500);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        QCOMPARE(ChangesState::of(*model).changes().size(), 40);
    }

    void init() {
        // The cancel comes first: an animation left by the test before could move the bar again
        // after it is set to 0.
        scroller()->cancel();
        bar()->setValue(0);
    }

    void cleanupTestCase() {
        // The area was built on a pointer to the model, so it goes before the model is settled and
        // destroyed.
        area.reset();
        settle(*model);
    }

    void bringsAFileToTheTopEachTimeItIsAsked() {
        const int header = rowOf(*area, Kind::fileHeader, 20);
        for (int round = 0; round < 2; ++round) {
            bar()->setValue(0);
            WindowPresentation::of(*model)->setScrollTarget(name(20));
            // The target is used up once handled, so the second round can ask for the same path
            // and be heard again.
            QCOMPARE(WindowPresentation::of(*model)->scrollTarget(), std::nullopt);
            QCOMPARE(area->rowRect(header).top(), 0);
        }
        // Nothing above it changed height, so no settling pass was needed.
        QCOMPARE(scroller()->passes(), 0);
        QVERIFY(!scroller()->isRunning());
    }

    void reachesFilesFarBelowAndFarAbove() {
        WindowPresentation::of(*model)->setScrollTarget(name(39));
        // The last file may be too near the end to reach the top, so the bar stops at its maximum:
        // a top of 9000 with a maximum of 8800 gives 8800.
        QCOMPARE(bar()->value(), std::min(scroller()->fileTop(name(39)).value(), bar()->maximum()));
        QVERIFY(area->rowRect(rowOf(*area, Kind::fileHeader, 39)).intersects(area->viewport()->rect()));
        WindowPresentation::of(*model)->setScrollTarget(name(1));
        QCOMPARE(area->rowRect(rowOf(*area, Kind::fileHeader, 1)).top(), 0);
        WindowPresentation::of(*model)->setScrollTarget(name(0));
        QCOMPARE(bar()->value(), 0);
    }

    void ignoresAPathThatIsNotAChange() {
        // Starts away from 0, so that a wrong jump to the top would show.
        bar()->setValue(300);
        WindowPresentation::of(*model)->setScrollTarget(QStringLiteral("missing.txt"));
        QCOMPARE(WindowPresentation::of(*model)->scrollTarget(), std::nullopt);
        QCOMPARE(bar()->value(), 300);
        QVERIFY(!scroller()->isRunning());
    }

    void putsAHunkUnderThePinnedHeader() {
        ReviewState::of(*model).setHunkTarget(HunkStop{name(12), DiffPart::unstaged, 1});
        QCOMPARE(ReviewState::of(*model).hunkTarget(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!scroller()->isRunning(), 10000);
        const int hunk = rowOf(*area, Kind::hunkHeader, 12, 1);
        // The file's header stays pinned over the rows, so the hunk has to stop below its height
        // plus the gap, not at 0.
        QCOMPARE(area->rowRect(hunk).top(), DiffArea::fileHeaderHeight + DiffScroller::hunkGap);

        // The first hunk of the first file cannot go above the top.
        ReviewState::of(*model).setHunkTarget(HunkStop{name(0), DiffPart::unstaged, 0});
        QTRY_VERIFY_WITH_TIMEOUT(!scroller()->isRunning(), 10000);
        QCOMPARE(bar()->value(), 0);
    }

    // A file or hunk asked for while a huge diff is built in steps is waited for, not built at once, and
    // lands where it lands once every row is in.
    void waitsForATargetTheBuildHasNotReached() {
        TempRepo huge;
        QByteArray before, after;
        for (int i = 0; i < 30'000; ++i) {
            before += "old line " + QByteArray::number(i) + '\n';
            after += "new line " + QByteArray::number(i) + '\n';
        }
        huge.commitFile(QStringLiteral("a.txt"), numbered(30));
        // Sits between the two small files, so the rows of c.txt come only after those of 60,000
        // changed lines.
        huge.commitFile(QStringLiteral("big.txt"), before);
        huge.commitFile(QStringLiteral("c.txt"), numbered(30));
        huge.write(QStringLiteral("a.txt"), numbered(30, {{3, "three"}}));
        huge.write(QStringLiteral("big.txt"), after);
        huge.write(QStringLiteral("c.txt"), numbered(30, {{3, "three"}, {25, "twenty-five"}}));
        auto hugeModel = makeViewModel(huge.path(), watchers);
        run(hugeModel.start());
        for (const bool hunk : {false, true}) {
            auto building = std::make_unique<DiffArea>(hugeModel.get());
            // Kept above the 30,000 removed plus 30,000 added lines of the big file.
            building->setCollapseLines(100'000);
            building->resize(700, 500);
            building->show();
            QVERIFY(QTest::qWaitForWindowExposed(building.get()));
            building->hitTest(QPoint(1, 1)); // starts the build
            QVERIFY(building->isBuilding());
            if (hunk)
                ReviewState::of(*hugeModel)
                    .setHunkTarget(HunkStop{QStringLiteral("c.txt"), DiffPart::unstaged, 1});
            else
                WindowPresentation::of(*hugeModel)->setScrollTarget(QStringLiteral("c.txt"));
            QVERIFY(building->isBuilding());
            DiffScroller* scrolling = building->findChild<DiffScroller*>();
            QVERIFY(scrolling->isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!building->isBuilding() && !scrolling->isRunning(), 60000);
            QScrollBar* scrolled = building->verticalScrollBar();
            const std::optional<int> top =
                hunk ? scrolling->hunkTop(HunkStop{QStringLiteral("c.txt"), DiffPart::unstaged, 1})
                     : scrolling->fileTop(QStringLiteral("c.txt"));
            QVERIFY(top);
            // With a top of 0, a bar that never moved would pass the comparison below.
            QVERIFY(*top > 0);
            QCOMPARE(scrolled->value(), std::min(*top, scrolled->maximum()));
        }
        settle(*hugeModel);
    }

    void stopsWhenTheUserScrollsOrAsksAgain() {
        ReviewState::of(*model).setHunkTarget(HunkStop{name(30), DiffPart::unstaged, 0});
        QVERIFY(scroller()->isRunning());
        // Acts as a press on the bar's arrow does and emits actionTriggered, which setValue does
        // not.
        bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QVERIFY(!scroller()->isRunning());
        const int left = bar()->value();
        // Outlasts the animation: one still alive would have moved the bar from where the user
        // left it.
        QTest::qWait(DiffScroller::animationMs + 100);
        QCOMPARE(bar()->value(), left);

        // A new request replaces the running one.
        bar()->setValue(0);
        ReviewState::of(*model).setHunkTarget(HunkStop{name(30), DiffPart::unstaged, 0});
        WindowPresentation::of(*model)->setScrollTarget(name(5));
        QVERIFY(!scroller()->isRunning());
        // The hunk's animation, had it survived, would by now have pulled the bar on towards file
        // 30.
        QTest::qWait(DiffScroller::animationMs + 100);
        QCOMPARE(area->rowRect(rowOf(*area, Kind::fileHeader, 5)).top(), 0);
    }
};

CORVASK_WIDGETS_TEST_MAIN(DiffScrollerTest)
#include "test_diff_scroller.moc"
