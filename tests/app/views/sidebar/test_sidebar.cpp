/*
 * Drives the sidebar of a review window against real temporary Git repositories and compares what
 * it lists with expected text. A typical test writes and commits files, starts the fixture so the
 * model loads them, changes state through the review operations, review state or the widgets
 * themselves, then reads the sidebar back. Two tests build the model and widget by hand, one to
 * look before loading and one to place the sidebar in a whole window. Some tests also grab
 * pictures, in light and dark.
 */
#include "../../shell/shell_fakes.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "sidebar_fixture.h"

#include "app/model/hunk_stop.h"
#include "app/model/round_view.h"
#include "app/shell/repository_window.h"
#include "app/ui/tokens.h"
#include "app/views/sidebar/commit_box.h"
#include "app/views/sidebar/sidebar_header.h"
#include "kit/git/diff_scope.h"
#include "support/widgets_test_main.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The class has no fields, so tests share nothing through it: each builds its own
// repository and model as locals, which are destroyed even when a failed QCOMPARE returns early.
class SidebarTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Rows on both sides of the threshold: with nine files the filter row is hidden and the text
    // has no effect, with ten it works.
    void filtersOnlyFromTenFiles_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("filterRow");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("clearButton");
        // Also the expected order. It mixes case within folders and ends with the one file at the
        // root.
        const QStringList nine{
            QStringLiteral("lib/a.txt"), QStringLiteral("lib/b.txt"), QStringLiteral("lib/c.txt"),
            QStringLiteral("Src/d.txt"), QStringLiteral("src/e.txt"), QStringLiteral("x/rsrc.txt"),
            QStringLiteral("y/g.txt"),   QStringLiteral("y/h.txt"),   QStringLiteral("z.txt")};
        QTest::newRow("nine ignore the filter") << 9 << QStringLiteral("src") << false << nine << false;
        // After trimming, "SRC" matches anywhere in the path, not just at the start: x/rsrc.txt is
        // listed because its file name contains "src".
        QTest::newRow("ten, trimmed and any case")
            << 10 << QStringLiteral("  SRC ") << true
            << QStringList{QStringLiteral("Src/d.txt"), QStringLiteral("src/e.txt"),
                           QStringLiteral("x/rsrc.txt")}
            << true;
        // "z.t" is found in both z.txt and zz.txt, so this row also shows a match inside a file
        // name.
        QTest::newRow("tabs are trimmed too")
            << 10 << QStringLiteral("\tz.t\t") << true
            << QStringList{QStringLiteral("z.txt"), QStringLiteral("zz.txt")} << true;
        // Trimmed to nothing, the filter lets all ten files through, yet the clear button stays
        // because the field itself still holds text.
        QTest::newRow("only spaces") << 10 << QStringLiteral("   ") << true
                                     << nine + QStringList{QStringLiteral("zz.txt")} << true;
        QTest::newRow("nothing matches") << 10 << QStringLiteral("nope") << true << QStringList{} << true;
    }
    void filtersOnlyFromTenFiles() {
        QFETCH(int, files);
        QFETCH(QString, filter);
        QFETCH(bool, filterRow);
        QFETCH(QStringList, listed);
        QFETCH(bool, clearButton);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        // The first nine match the list in the data rows, and zz.txt is the tenth that brings the
        // filter in. A row must not ask for more than ten files, since the loop below indexes this
        // list directly.
        const QStringList names{QStringLiteral("lib/a.txt"), QStringLiteral("lib/b.txt"),
                                QStringLiteral("lib/c.txt"), QStringLiteral("Src/d.txt"),
                                QStringLiteral("src/e.txt"), QStringLiteral("x/rsrc.txt"),
                                QStringLiteral("y/g.txt"),   QStringLiteral("y/h.txt"),
                                QStringLiteral("z.txt"),     QStringLiteral("zz.txt")};
        for (int i = 0; i < files; ++i)
            f.repo.write(names[i], "x\n");
        f.start();
        // A discard is never filtered away.
        f.repo.write(QStringLiteral("keep.txt"), "changed\n");
        // The file was clean when the fixture started, so the model has to reload before
        // changedFile can find it there to discard.
        f.reload();
        // Discarding takes keep.txt out of the files to review. In the nine-file row it would
        // otherwise be a tenth changed file, so the row also shows that discards don't count
        // towards the threshold.
        run(ReviewOperations::of(*f.model).discard(changedFile(*f.model, QStringLiteral("keep.txt")),
                                                   std::nullopt));

        f.sidebar->list()->filterField()->setText(filter);
        // The text is kept exactly as typed, spaces and tabs included, even while too few files
        // make it ineffective. Trimming happens only for matching.
        QCOMPARE(f.sidebar->filter(), filter);
        // The expected lines follow the sidebar from top to bottom: "[filter]" for the filter row,
        // "# " before a section title with its count, and "discard " before a discarded file.
        QStringList expected;
        if (filterRow) expected.append(QStringLiteral("[filter]"));
        // With no match the message takes the place of the whole section, header included, rather
        // than showing a count of zero.
        if (listed.isEmpty())
            expected.append(QStringLiteral("No files match."));
        else
            expected += QStringList{QStringLiteral("# To review %1").arg(listed.size())} + listed;
        expected += QStringList{QStringLiteral("# Discarded 1"), QStringLiteral("discard keep.txt")};
        QCOMPARE(f.shown(), expected);
        QCOMPARE(f.sidebar->list()->filterField()->isVisible(), filterRow);
        QCOMPARE(f.sidebar->list()->clearButton()->isVisible(), clearButton);
        if (clearButton) {
            QCOMPARE(f.sidebar->list()->clearButton()->accessibleName(), QStringLiteral("Clear filter"));
            f.sidebar->list()->clearButton()->click();
            QCOMPARE(f.sidebar->filter(), QString());
            QCOMPARE(f.sidebar->list()->filterField()->text(), QString());
            // Back to the full 9 or 10 files. The discarded keep.txt is not among them.
            QCOMPARE(f.sidebar->visibleFiles().size(), files);
        }
        if (filter == QStringLiteral("  SRC ")) {
            // The click on the clear button has just emptied the filter, so it is set again for
            // the pictures.
            f.sidebar->setFilter(filter);
            for (const bool dark : {false, true}) {
                Tokens::forceAppearance(f.sidebar.get(), dark);
                grab(*f.sidebar,
                     dark ? QStringLiteral("sidebar-filter-dark") : QStringLiteral("sidebar-filter-light"));
            }
        }
    }

    // A section's bulk action must touch only the files the filter leaves on screen. Marking
    // hidden files as viewed would let them pass unseen.
    void marksAllOfWhatTheFilterLeaves() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        // Odd numbers go to odd/ and even ones to even/, six files each, and the filter "odd"
        // matches no path in even/.
        for (int i = 0; i < 12; ++i)
            f.repo.write(QStringLiteral("%1/file%2.txt")
                             .arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even"))
                             .arg(i),
                         "x\n");
        f.start();
        f.sidebar->setFilter(QStringLiteral("odd"));
        // Checks the title first because runSectionAction picks the action by position, and 0 is
        // this one.
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("To review"))->actions.first().title,
                 QStringLiteral("Mark All as Viewed"));
        f.runSectionAction(QStringLiteral("To review"), 0);
        QCOMPARE(f.sidebar->viewedFiles().size(), 6);
        QCOMPARE(f.sidebar->toReview().size(), 0);
        f.sidebar->setFilter(QString());
        // Without the filter, the six files in even/ turn up still waiting for review.
        QCOMPARE(f.sidebar->toReview().size(), 6);
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("Viewed"))->count, 6);

        // A viewed file that changes again goes back, with its mark.
        f.repo.write(QStringLiteral("odd/file1.txt"), "y\n");
        f.reload();
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("Viewed"))->count, 5);
        QVERIFY(ReviewState::of(*f.model).changedSinceViewed(
            changedFile(*f.model, QStringLiteral("odd/file1.txt"))));
        QCOMPARE(f.sidebar->list()->header(QStringLiteral("Viewed"))->actions.first().title,
                 QStringLiteral("Mark All as Not Viewed"));
        f.runSectionAction(QStringLiteral("Viewed"), 0);
        // Six never marked, one sent back by its change and five unmarked here make 12. The
        // emptied section then loses its header altogether, so the lookup gives null.
        QCOMPARE(f.sidebar->toReview().size(), 12);
        QVERIFY(!f.sidebar->list()->header(QStringLiteral("Viewed")));
    }

    // Keys follow the order on screen, with files to review before viewed ones. When b.txt is
    // viewed the order is a, c, b, which is why Up from nothing lands on b.txt and Down from c.txt
    // goes there too.
    void arrowKeysWalkTheFilesOnScreen_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("viewedB");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("handled");
        const int up = Qt::Key_Up;
        const int down = Qt::Key_Down;
        QTest::newRow("down from nothing") << QString() << false << down << QStringLiteral("a.txt") << true;
        QTest::newRow("up from nothing: last viewed")
            << QString() << true << up << QStringLiteral("b.txt") << true;
        QTest::newRow("up from nothing: last to review")
            << QString() << false << up << QStringLiteral("c.txt") << true;
        QTest::newRow("down into viewed")
            << QStringLiteral("c.txt") << true << down << QStringLiteral("b.txt") << true;
        QTest::newRow("up on the first stays")
            << QStringLiteral("a.txt") << false << up << QStringLiteral("a.txt") << true;
        QTest::newRow("down on the last stays")
            << QStringLiteral("c.txt") << false << down << QStringLiteral("c.txt") << true;
        // A focused path that is no longer listed counts as no focus, so Down starts at the top.
        QTest::newRow("gone file: first")
            << QStringLiteral("gone.txt") << false << down << QStringLiteral("a.txt") << true;
    }
    void arrowKeysWalkTheFilesOnScreen() {
        QFETCH(QString, focused);
        QFETCH(bool, viewedB);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(bool, handled);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            f.repo.write(QString::fromLatin1(name), "x\n");
        f.start();
        if (viewedB)
            ReviewOperations::of(*f.model).setViewed({changedFile(*f.model, QStringLiteral("b.txt"))}, true);
        ReviewState::of(*f.model).setFocusedFile(focused.isEmpty() ? std::nullopt
                                                                   : std::optional<QString>(focused));
        // Clears the target so that the last check proves the key press set it, even in the rows
        // where the focus stays on the same file.
        WindowPresentation::of(*f.model)->setScrollTarget(std::nullopt);
        // Sent directly rather than through QTest::keyClick, because the test needs the event
        // object afterwards to see whether it was accepted.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(f.sidebar->list(), &press);
        QCOMPARE(press.isAccepted(), handled);
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), expected);
        QCOMPARE(WindowPresentation::of(*f.model)->scrollTarget(), expected);
    }

    // The only file is committed and unchanged, so there is nothing to walk. The key must be left
    // unaccepted, which lets Qt offer it to the parent widgets.
    void arrowKeysPassOnWithoutFiles() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        f.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(f.sidebar->list(), &press);
        QVERIFY(!press.isAccepted());
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), std::nullopt);
    }

    void aClickFocusesTheRowAndScrollsTheDiff() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        // Two-digit padding makes name order equal number order, so file39 is the last row and
        // comes right after file38.
        for (int i = 0; i < 40; ++i)
            f.repo.write(QStringLiteral("dir/file%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x\n");
        f.start();
        // Plants a focused hunk in another file, so the check below shows that a click on a row
        // clears it.
        ReviewState::of(*f.model).setFocusedHunk(HunkStop{QStringLiteral("keep.txt"), DiffPart::unstaged, 0});
        f.clickFile(QStringLiteral("dir/file03.txt"));
        QVERIFY(f.sidebar->listFocused());
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), QStringLiteral("dir/file03.txt"));
        QCOMPARE(ReviewState::of(*f.model).focusedHunk(), std::nullopt);
        QCOMPARE(WindowPresentation::of(*f.model)->scrollTarget(), QStringLiteral("dir/file03.txt"));

        // Far down the list, the arrow brings the row into view.
        ReviewState::of(*f.model).setFocusedFile(QStringLiteral("dir/file38.txt"));
        QTest::keyClick(f.sidebar->list(), Qt::Key_Down);
        // The row's rectangle is in content coordinates, so it is compared with the scroll
        // position and that position plus the viewport height. Both edges must fit: a row cut off
        // at the bottom fails.
        const QRectF row = f.sidebar->list()->fileRect(QStringLiteral("dir/file39.txt"));
        const int top = f.sidebar->list()->verticalScrollBar()->value();
        QVERIFY(row.top() >= top && row.bottom() <= top + f.sidebar->list()->viewport()->height());
    }

    void saysWhatAnEmptyScopeHolds_data() {
        QTest::addColumn<DiffScope>("scope");
        QTest::addColumn<QString>("text");
        QTest::newRow("uncommitted") << DiffScope::uncommitted << QStringLiteral("No uncommitted changes.");
        QTest::newRow("staged") << DiffScope::staged << QStringLiteral("Nothing is staged.");
        QTest::newRow("branch") << DiffScope::branch << QStringLiteral("No changes since the base.");
    }
    void saysWhatAnEmptyScopeHolds() {
        QFETCH(DiffScope, scope);
        QFETCH(QString, text);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        // Built by hand instead of with start(), because the next check needs the sidebar before
        // the model has loaded. Until then it must show nothing, not even a message that there are
        // no changes.
        f.model = makeViewModel(f.repo.path(), f.watchers);
        f.sidebar = std::make_unique<Sidebar>(f.model.get());
        QCOMPARE(f.shown(), QStringList());
        run(f.model.start());
        run(ReviewOperations::of(*f.model).setScope(scope));
        QCOMPARE(f.shown(), QStringList{text});
        // The commit box goes with the branch scope.
        QCOMPARE(f.sidebar->commitBox()->isVisibleTo(f.sidebar.get()), scope != DiffScope::branch);
    }

    // Each condition is undone, and the box seen to return, before the next is tried, so each one
    // is shown to hide the box by itself.
    void theCommitBoxLeavesForRoundViewsAndIgnoredWhitespace() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        f.repo.write(QStringLiteral("keep.txt"), "changed\n");
        f.start();
        QVERIFY(f.sidebar->commitBox()->isVisible());
        ReviewOperations::of(*f.model).setIgnoresWhitespace(true);
        QVERIFY(!f.sidebar->commitBox()->isVisible());
        ReviewOperations::of(*f.model).setIgnoresWhitespace(false);
        QVERIFY(f.sidebar->commitBox()->isVisible());
        ReviewOperations::of(*f.model).setRoundView(
            RoundView::sinceCommit(CommitSummary{QStringLiteral("abc1234"), QStringLiteral("s"), {}}));
        QVERIFY(!f.sidebar->commitBox()->isVisible());
        ReviewOperations::of(*f.model).setRoundView(RoundView::all());
        QVERIFY(f.sidebar->commitBox()->isVisible());
        settle(*f.model);
    }

    void theWindowShowsItWhileReviewing() {
        // Locals are destroyed in reverse order, so the shell, repository, watchers and model
        // declared before the window outlive it.
        FakeShell shell;
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "b\n");
        RecordingWatchers watchers;
        auto model = makeViewModel(repo.path(), watchers);
        RepositoryWindow window(repo.path(), model.model(), shell.app.get());
        auto* sidebar = qobject_cast<Sidebar*>(window.sidebarColumn());
        QVERIFY(sidebar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        run(model.start());
        ReviewState::of(*model).setIsReviewing(true);
        QVERIFY(sidebar->isVisible());
        QCOMPARE(sidebar->toReview().size(), 1);
        window.resize(1100, 640);
        grab(window, QStringLiteral("sidebar-window"));
        // Taken off screen and back, its view state starts again.
        sidebar->setFilter(QStringLiteral("kept only while shown"));
        ReviewState::of(*model).setIsReviewing(false);
        ReviewState::of(*model).setIsReviewing(true);
        // Read through the same pointer as before, so this relies on the window keeping its
        // sidebar widget while reviewing is off, not building a new one.
        QCOMPARE(sidebar->filter(), QString());
        settle(*model);
    }

    // Fills every section at once for the pictures: files to review, viewed, open notes, outdated
    // notes and discards. The full listing is compared first, so a picture is taken only of the
    // expected content.
    void grabsABusySidebarInLightAndDark() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("README.md"), "# App\n\nIntro\n");
        f.repo.write(QStringLiteral("src/app.js"), "one\ntwo\nthree\n");
        f.repo.write(QStringLiteral("src/lib/components/forms/inputs/validation/rules.ts"), "export {}\n");
        f.repo.write(QStringLiteral("docs/guide.md"), "guide\n");
        f.repo.write(QStringLiteral("old.txt"), "old\n");
        f.repo.write(QStringLiteral("notes/gone.txt"), "gone\n");
        f.repo.commit(QStringLiteral("Base"));
        const auto remote = f.repo.addBareRemote();
        f.repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                    QStringLiteral("origin"), QStringLiteral("main")});
        // One commit past what was pushed, so the branch is ahead of its upstream. CHANGELOG.md is
        // committed and therefore missing from the list below.
        f.repo.commitFile(QStringLiteral("CHANGELOG.md"), "1.0\n", QStringLiteral("Ahead"));
        f.repo.write(QStringLiteral("src/app.js"), "one\n2\nthree\nfour\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("src/app.js")});
        // Written again after staging, so this file has both staged and unstaged changes, while
        // docs/guide.md below is staged in full.
        f.repo.write(QStringLiteral("src/app.js"), "one\n2\nthree\nfour\nfive\n");
        f.repo.write(QStringLiteral("src/lib/components/forms/inputs/validation/rules.ts"),
                     "export const a = 1;\n");
        f.repo.write(QStringLiteral("docs/guide.md"), "guide\nmore\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("docs/guide.md")});
        f.repo.remove(QStringLiteral("old.txt"));
        f.repo.write(QStringLiteral(".env"), "KEY=1\n");
        f.repo.write(QStringLiteral("README.md"), "# App\n\nIntro, longer\n");
        f.repo.write(QStringLiteral("notes/gone.txt"), "changed\n");
        f.start();

        run(ReviewOperations::of(*f.model).discard(changedFile(*f.model, QStringLiteral("notes/gone.txt")),
                                                   std::nullopt));
        ReviewOperations::of(*f.model).setViewed({changedFile(*f.model, QStringLiteral("README.md"))}, true);
        f.addNote(QStringLiteral("src/app.js"), QStringLiteral("Name this constant"));
        f.addNote(QStringLiteral("src/app.js"), QStringLiteral("Handle the empty case"),
                  ReviewNote::Status::requested);
        // The change in this file was discarded above, so its note is expected under Outdated and
        // not among the open notes.
        f.addNote(QStringLiteral("notes/gone.txt"), QStringLiteral("Outdated remark"));
        ReviewState::of(*f.model).setFocusedFile(QStringLiteral("docs/guide.md"));
        ReviewState::of(*f.model).setCommitMessage(QStringLiteral("Tidy the sidebar"));
        f.sidebar->setShowsOutdated(true);

        // Within each folder, subfolders come before files: src/lib/ is ahead of src/app.js, and
        // the root files .env and old.txt come last. The requested note counts as open, which
        // makes two.
        QCOMPARE(f.shown(),
                 (QStringList{QStringLiteral("# To review 5"), QStringLiteral("docs/guide.md"),
                              QStringLiteral("src/lib/components/forms/inputs/validation/rules.ts"),
                              QStringLiteral("src/app.js"), QStringLiteral(".env"), QStringLiteral("old.txt"),
                              QStringLiteral("# Viewed 1"), QStringLiteral("README.md"),
                              QStringLiteral("# Open notes 2"), QStringLiteral("note Name this constant"),
                              QStringLiteral("note Handle the empty case"), QStringLiteral("# Outdated 1"),
                              QStringLiteral("note Outdated remark"), QStringLiteral("# Discarded 1"),
                              QStringLiteral("discard notes/gone.txt")}));
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(f.sidebar.get(), dark);
            grab(*f.sidebar, dark ? QStringLiteral("sidebar-dark") : QStringLiteral("sidebar-light"));
        }
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included here,
// after the declaration it refers to.
CORVASK_WIDGETS_TEST_MAIN(SidebarTest)
#include "test_sidebar.moc"
