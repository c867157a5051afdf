/*
 * Drives the find bar of the diff view against a real temporary repository and checks what it
 * writes into the shared state. Typing changes the query in WindowPresentation and the count of
 * matching files; Return and the two buttons move the focused file in ReviewState; Escape and Done
 * switch finding off. Each test builds the model first and then a bar on top of it, so the model
 * outlives the widgets. The last test saves pictures of the bar in both appearances.
 */
#include "app/model/hunk_stop.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/tokens.h"
#include "app/views/review/diff_find_bar.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace corvask;
using namespace corvask::testing;

class DiffFindBarTest : public QObject {
    Q_OBJECT

  private:
    // Lives on the test object, so it outlasts every model that a test creates with it.
    RecordingWatchers watchers;

    // a.txt, b.txt and c.txt changed with a line holding "needle"; d.txt changed without one.
    ViewModel haystack(TempRepo& repo) {
        // Committing first makes the later writes show up as changes: "x" stays as it was and the
        // second line is the added one.
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            repo.commitFile(QString::fromLatin1(name), "x\n");
        repo.write(QStringLiteral("a.txt"), "x\nthe needle\n");
        repo.write(QStringLiteral("b.txt"), "x\nneedle\n");
        repo.write(QStringLiteral("c.txt"), "x\nNeedle-shaped\n");
        repo.write(QStringLiteral("d.txt"), "x\nhay stack\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        WindowPresentation::of(*model)->setIsFindingInDiff(true);
        return model;
    }

    // The bar and the button are children of the window, which deletes them; the pointers here own
    // nothing. Declare a Window after its model, because locals are destroyed in reverse order.
    struct Window {
        QWidget window;
        DiffFindBar* bar;
        QPushButton* elsewhere;
        explicit Window(RepositoryState* model) {
            auto* stack = new QVBoxLayout(&window);
            bar = new DiffFindBar(model, &window);
            stack->addWidget(bar);
            elsewhere = new QPushButton(QStringLiteral("elsewhere"), &window);
            stack->addWidget(elsewhere);
            window.resize(640, 120);
            window.show();
        }
    };

    // Folds label and button state into one string, such as "3 files" or "No match (off)", with
    // "-" for a hidden label. It reads the next button alone; the counting test compares the
    // previous one separately.
    static QString shown(const DiffFindBar& bar) {
        if (bar.countLabel()->isHidden()) return QStringLiteral("-");
        return bar.countLabel()->text() +
               (bar.nextButton()->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }

  private Q_SLOTS:
    void countsFilesThatMatch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("count");
        QTest::newRow("empty shows no count") << ""
                                              << "-";
        QTest::newRow("other case") << "NEEDLE"
                                    << "3 files";
        QTest::newRow("one file") << "shaped"
                                  << "1 file";
        // The query is not trimmed: a space is found in "the needle" and "hay stack", which gives
        // 2 files.
        QTest::newRow("a space counts") << " "
                                        << "2 files";
        QTest::newRow("nothing") << "thimble"
                                 << "No match (off)";
    }
    void countsFilesThatMatch() {
        QFETCH(QString, query);
        QFETCH(QString, count);
        TempRepo repo;
        auto model = haystack(repo);
        Window window(model.get());
        QTest::keyClicks(window.bar->field(), query);
        // The query must arrive exactly as typed, with case and spaces kept.
        QCOMPARE(WindowPresentation::of(*model)->diffQuery(), query);
        QCOMPARE(shown(*window.bar), count);
        QCOMPARE(window.bar->previousButton()->isEnabled(), window.bar->nextButton()->isEnabled());
        settle(*model);
    }

    void stepsAroundTheMatchingFiles() {
        TempRepo repo;
        auto model = haystack(repo);
        Window window(model.get());
        // Focus arrives through the event loop, so this polls. Nothing here calls setFocus, which
        // means the bar has to take the focus itself.
        QTRY_VERIFY(window.bar->field()->hasFocus());
        QTest::keyClicks(window.bar->field(), QStringLiteral("needle"));

        // From a file that does not match: Return goes to the first, up to the last.
        ReviewState::of(*model).setFocusedFile(QStringLiteral("d.txt"));
        QTest::keyClick(window.bar->field(), Qt::Key_Return);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("a.txt"));
        // Stepping must also ask the view to scroll to the file, not just mark it as focused.
        QCOMPARE(WindowPresentation::of(*model)->scrollTarget(), QStringLiteral("a.txt"));
        ReviewState::of(*model).setFocusedFile(QStringLiteral("d.txt"));
        QTest::mouseClick(window.bar->previousButton(), Qt::LeftButton);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("c.txt"));

        // Wrapping both ways.
        QTest::keyClick(window.bar->field(), Qt::Key_Return);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("a.txt"));
        QTest::mouseClick(window.bar->previousButton(), Qt::LeftButton);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("c.txt"));
        QTest::mouseClick(window.bar->nextButton(), Qt::LeftButton);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("a.txt"));
        // A step lands on a file as a whole, with no hunk selected.
        QVERIFY(!ReviewState::of(*model).focusedHunk());

        // Without a match Return does nothing.
        window.bar->field()->clear();
        // With no match the focus must stay on a.txt, where the last step left it.
        QTest::keyClicks(window.bar->field(), QStringLiteral("thimble"));
        QTest::keyClick(window.bar->field(), Qt::Key_Return);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("a.txt"));
        settle(*model);
    }

    void escapeClosesOnlyFromTheField() {
        TempRepo repo;
        auto model = haystack(repo);
        // Set before the bar exists, to check that a new bar picks up the stored query.
        WindowPresentation::of(*model)->setDiffQuery(QStringLiteral("kept"));
        Window window(model.get());
        QCOMPARE(window.bar->field()->text(), QStringLiteral("kept"));
        QTRY_VERIFY(window.bar->field()->hasFocus());

        window.elsewhere->setFocus();
        // The key goes to a sibling of the bar in the same window, so a shortcut that covered the
        // whole window would end finding here and fail the next check.
        QTest::keyClick(window.elsewhere, Qt::Key_Escape);
        QVERIFY(WindowPresentation::of(*model)->isFindingInDiff());

        QTest::keyClick(window.bar->field(), Qt::Key_Escape);
        QVERIFY(!WindowPresentation::of(*model)->isFindingInDiff());
        // Closing turns off the flag alone and keeps the query for the next time.
        QCOMPARE(WindowPresentation::of(*model)->diffQuery(), QStringLiteral("kept"));

        // Escape has just cleared the flag, so it must be set again for the Done button to have
        // something to change.
        WindowPresentation::of(*model)->setIsFindingInDiff(true);
        QTest::mouseClick(window.bar->doneButton(), Qt::LeftButton);
        QVERIFY(!WindowPresentation::of(*model)->isFindingInDiff());
        settle(*model);
    }

    // Compares no pixels: it fails only if the bar is never exposed or a picture cannot be saved.
    void pictures() {
        TempRepo repo;
        auto model = haystack(repo);
        WindowPresentation::of(*model)->setDiffQuery(QStringLiteral("needle"));
        for (const bool dark : {false, true}) {
            DiffFindBar bar(model.get());
            // Applied before the bar is shown, so its first paint already uses the chosen
            // appearance.
            Tokens::forceAppearance(&bar, dark);
            bar.resize(640, bar.sizeHint().height());
            bar.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bar));
            QVERIFY(saveGrab(bar, dark ? QStringLiteral("find-bar-dark.png")
                                       : QStringLiteral("find-bar-light.png")));
        }
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(DiffFindBarTest)
#include "test_diff_find_bar.moc"
