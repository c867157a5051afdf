/*
 * Drives the commit list widget, and the history model behind it, over real temporary Git
 * repositories. Each test builds its own repository and loads a model from it, so no commits or
 * selection pass from one test to the next. Input goes in as Qt events or as calls on the model;
 * results are read back from the model's commits, selection and comparison, or from the list's row
 * and header rectangles. Loading and searching are asynchronous, so run(), settle() or a QTRY
 * macro has to stand between a request and the checks on its result.
 */
#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/ui/tokens.h"
#include "app/views/history/commit_list.h"
#include "app/views/history/commit_menu.h"
#include "app/views/history/commit_row.h"
#include "app/views/history/history_log.h"
#include "log_fixture.h"
#include "support/artefacts.h"
#include "support/branch_state_writer.h"
#include "support/view_model.h"
#include "support/widgets_test_main.h"

#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Section = HistoryLog::LogSection;

// A model of the repository with its history loaded against the base.
ViewModel loaded(const TempRepo& repo, std::optional<QString> base) {
    ViewModel model(repo.path(), WatcherFactory{});
    // The name is written straight into the branch state, so the model says "feature" even for a
    // repository whose commits were imported to main.
    BranchStateWriter::setBranch(BranchState::of(*model), QStringLiteral("feature"));
    // The load is run to its end before the return, so callers can read the first page of commits
    // at once.
    run(HistoryModel::of(*model)->load(repo.repository(), repo.path(), std::move(base)));
    return model;
}

// Sends a key press to the list and says whether the list took it.
bool press(CommitList& list, int key, const QString& text = {}, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    // A QKeyEvent starts out accepted. Without this reset a key that nobody handled could look as
    // if the list had taken it, and the checks that Escape and Return pass on would mean nothing.
    event.setAccepted(false);
    QCoreApplication::sendEvent(&list, &event);
    return event.isAccepted();
}

// In a scroll area the viewport gets the mouse events, and the row rectangles are in its
// coordinates. The row's centre has to be in sight: a row scrolled away has its centre outside the
// viewport, so scroll to it first.
void click(CommitList& list, qsizetype index, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.rowRect(index).center());
}

// A straight history of 700 commits, its first page loaded, in a list with the keyboard.
struct LongLog {
    // The order of these members matters. The model is made from the repository and the list from
    // the model, so they are initialized in this order; destruction runs backwards, so the list
    // goes before its model and the model before the repository.
    TempRepo repo;
    ViewModel model = make(repo);
    CommitList list{model.get()};

    // The window need not be on screen yet when the constructor returns, so the tests wait for its
    // exposure before they send keys.
    LongLog() {
        list.resize(420, 600);
        list.show();
        list.setFocus();
    }
    // Static because it runs as a member initializer, while the object is still being built; it
    // touches only the repository handed to it, which is complete by then.
    static ViewModel make(TempRepo& repo) {
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", 700, clock));
        // The import writes commits to the branch without touching the index or the files, so the
        // hard reset brings both in line with the new tip.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
        return loaded(repo, std::nullopt);
    }
};

QString grabFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
    // mkpath() also succeeds when the folder is there already, so this can be called for each
    // image. Images of an earlier run stay until one of the same name replaces them.
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// Qt Test runs each private slot as a test function of its own. There are no member variables and
// no init slots, so a single test can be run by name without the others.
class CommitListTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void sectionsSplitTheCommitsNotInTheBase() {
        LogRepo log;
        auto model = loaded(log.repo, QStringLiteral("main"));
        HistoryModel& history = *HistoryModel::of(*model);
        // Without a delay before a search starts, settle() is enough to wait for its result.
        history.setSearchDelay(std::chrono::milliseconds(0));
        // The two numbers are a half-open range of rows. Of the ten commits three are not in main,
        // which gives [0, 3) and [3, 10); the first title carries its count, 3 - 0.
        QCOMPARE(HistoryLog::sections(history),
                 (QList<Section>{{QStringLiteral("Not in main · 3"), 0, 3, false},
                                 {QStringLiteral("main"), 3, 10, true}}));
        QCOMPARE(hashes(history.commits()).mid(0, 3), log.feature);
        {
            // Each header sits above its rows.
            CommitList list(model.get());
            list.resize(420, 800);
            QCOMPARE(list.headerRect(0).top(), 0);
            QCOMPARE(list.rowRect(0).top(), list.headerRect(0).bottom() + 1);
            // QRect::bottom() is the last pixel inside, top + height - 1, hence the + 1 for
            // whatever follows. Row 3 opens the second section, so that section's header lies
            // between it and row 2, and nothing else does.
            QCOMPARE(list.rowRect(3).top(), list.rowRect(2).bottom() + 1 + list.headerRect(1).height());
            QCOMPARE(list.headerRect(1).top(), list.rowRect(2).bottom() + 1);
            QCOMPARE(list.rowRect(9).height(), 46);
            // Ten commits make row 9 the last one; an index past the end gives an empty rectangle.
            QVERIFY(list.rowRect(10).isEmpty());
        }

        // Sections belong to the plain log of the head scope. A search, another scope and the
        // history of a file each give one untitled section over whatever is listed: 3 matches, all
        // 10 commits, 3 commits of f.txt. The search is cleared and the scope put back in between,
        // so that each condition is checked alone.
        history.search(QStringLiteral("feature"));
        settle();
        QCOMPARE(HistoryLog::sections(history), (QList<Section>{{QString(), 0, 3, false}}));
        history.search(QString());
        settle();
        run(history.setScope(HistoryModel::Scope::all()));
        QCOMPARE(HistoryLog::sections(history), (QList<Section>{{QString(), 0, 10, false}}));
        run(history.setScope(HistoryModel::Scope::head()));
        run(history.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::changes, std::nullopt));
        QCOMPARE(HistoryLog::sections(history), (QList<Section>{{QString(), 0, 3, false}}));

        // Every loaded commit outside the base: only the first section remains.
        TempRepo fresh;
        fresh.commitFile(QStringLiteral("a"), "a", QStringLiteral("one"));
        // An orphan branch starts without a parent, so base shares no commit with main. The block
        // outside the base then covers the whole log, and a second section would have no rows.
        fresh.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                   QStringLiteral("base")});
        fresh.commitFile(QStringLiteral("b"), "b", QStringLiteral("unrelated"));
        fresh.checkout(QStringLiteral("main"));
        auto alone = loaded(fresh, QStringLiteral("base"));
        QCOMPARE(HistoryLog::sections(*HistoryModel::of(*alone)),
                 (QList<Section>{{QStringLiteral("Not in base · 1"), 0, 1, false}}));
    }

    // A commit not in the base further down than the leading block: one section without a header.
    void commitsOutsideTheBaseThatAreNoLeadingBlockMakeOneSection() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "a", QStringLiteral("root"));
        // The branch is made at the root commit but not checked out, so the next commit goes to
        // main and the two lines diverge before they are merged.
        repo.branch(QStringLiteral("base"));
        repo.commitFile(QStringLiteral("m"), "m", QStringLiteral("on main"));
        repo.checkout(QStringLiteral("base"));
        repo.commitFile(QStringLiteral("b"), "b", QStringLiteral("on base"));
        repo.checkout(QStringLiteral("main"));
        repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"),
                  QStringLiteral("-m"), QStringLiteral("merge base"), QStringLiteral("base")});
        auto model = loaded(repo, QStringLiteral("base"));
        // The log reads merge, on base, on main, root. The two commits outside the base are the
        // merge in row 0 and "on main" in row 2, with a base commit between them, so no single cut
        // could divide the rows.
        QCOMPARE(HistoryModel::of(*model)->notInBase().size(), 2);
        QCOMPARE(HistoryLog::sections(*HistoryModel::of(*model)), (QList<Section>{{QString(), 0, 4, false}}));
    }

    void messageAboveTheRows() {
        LogRepo log;
        auto model = loaded(log.repo, QStringLiteral("main"));
        HistoryModel& history = *HistoryModel::of(*model);
        history.setSearchDelay(std::chrono::milliseconds(0));
        QVERIFY(!CommitList::message(history));

        history.search(QStringLiteral("fix"));
        settle();
        QVERIFY(!CommitList::message(history));
        history.search(QStringLiteral("nowhere"));
        settle();
        QCOMPARE(CommitList::message(history)->text,
                 QStringLiteral(
                     "No commits match “nowhere”.\nSearch looks at messages, authors, hashes, and changed "
                     "paths."));
        // Only the target changes and the search text stays, so the model has to search again
        // without a new call to search(), and the message has to follow the target.
        history.setSearchTarget(HistoryModel::SearchTarget::code);
        settle();
        QCOMPARE(
            CommitList::message(history)->text,
            QStringLiteral("No commits add or remove “nowhere”.\nA commit that only moves the line, or edits "
                           "around it, is not listed."));
        history.search(QString());
        settle();

        // A failed reload keeps the log and shows its failure above it.
        CommitList list(model.get());
        list.resize(420, 600);
        // HEAD is unreadable for just one reload. Its old bytes are put back before the checks, so
        // the second reload can succeed and clear the message.
        const QByteArray head = log.repo.read(QStringLiteral(".git/HEAD"));
        log.repo.write(QStringLiteral(".git/HEAD"), "not a ref\n");
        run(history.reload());
        log.repo.write(QStringLiteral(".git/HEAD"), head);
        QVERIFY(CommitList::message(history)->isError);
        QCOMPARE(history.commits().size(), 10);
        // Without a message the first header starts at 0; here the message takes that space and
        // pushes the header and the rows down.
        QVERIFY(list.rowRect(0).top() > 0);
        QVERIFY(list.headerRect(0).top() > 0);
        run(history.reload());
        QVERIFY(!CommitList::message(history));

        // An empty log (the history of a file no commit has): nothing while it loads, then "No commits yet."
        QCoro::Task<> showing =
            history.showFile(QStringLiteral("never.txt"), HistoryModel::FileTab::changes, std::nullopt);
        // A QCoro task starts running when it is called and comes back at its first suspension.
        // The model is therefore already loading, with an empty log, before run() takes the task
        // to its end.
        QVERIFY(history.isLoading());
        QVERIFY(history.commits().isEmpty());
        QVERIFY(!CommitList::message(history));
        run(std::move(showing));
        QCOMPARE(CommitList::message(history),
                 (CommitList::Message{QStringLiteral("No commits yet."), false}));
    }

    void clicksKeysEscapeAndReturn() {
        LogRepo log;
        auto model = loaded(log.repo, QStringLiteral("main"));
        HistoryModel& history = *HistoryModel::of(*model);
        CommitList list(model.get());
        QStringList reviewed;
        CommitActions actions;
        // The list does not carry out the review itself: Return hands the selected commit to this
        // callback, which here only notes the hash.
        actions.reviewSinceCommit = [&](const Commit& commit) { reviewed << commit.hash; };
        list.setActions(actions);
        list.resize(420, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const CommitLog& commits = history.commits();

        click(list, 4);
        QCOMPARE(history.selectedCommit()->hash, commits.at(4).hash);
        QVERIFY(list.hasFocus());
        QVERIFY(press(list, Qt::Key_Down));
        QCOMPARE(history.selectedCommit()->hash, commits.at(5).hash);
        // Auto-repeated presses count like first ones, so a held key keeps moving. The selection
        // goes 5, 6, 7 with Down and J, then back over 6 to 5 with K and Up.
        QVERIFY(press(list, Qt::Key_Down, {}, true));
        QVERIFY(press(list, Qt::Key_J, QStringLiteral("j"), true));
        QCOMPARE(history.selectedCommit()->hash, commits.at(7).hash);
        QVERIFY(press(list, Qt::Key_K, QStringLiteral("k")));
        QVERIFY(press(list, Qt::Key_Up));
        QCOMPARE(history.selectedCommit()->hash, commits.at(5).hash);

        // Escape passes on without a comparison and ends one.
        QVERIFY(!press(list, Qt::Key_Escape));
        // The keys above went as far as row 7 and may have scrolled the list, and row 1 must be in
        // sight before its centre can be clicked.
        list.scrollToIndex(1);
        click(list, 1, Qt::ControlModifier);
        settle();
        QCOMPARE(history.selectedCommit()->hash, commits.at(5).hash);
        QVERIFY(history.comparisonEnds());
        // The Ctrl-click leaves the selection on row 5 and adds row 1 as the other end. The end
        // called "to" is row 1, the one higher up in the log.
        QCOMPARE(history.comparisonEnds()->to.hash, commits.at(1).hash);
        QVERIFY(press(list, Qt::Key_Escape));
        QVERIFY(!history.comparisonEnds());

        QVERIFY(press(list, Qt::Key_Return));
        QCOMPARE(reviewed, QStringList{commits.at(5).hash});
        // With nothing selected there is no commit to hand over, so Return is passed on and the
        // callback is not called a second time.
        history.select(std::nullopt);
        QVERIFY(!press(list, Qt::Key_Return));
        QCOMPARE(reviewed.size(), 1);
        // With nothing selected, Down selects the first commit.
        QVERIFY(press(list, Qt::Key_Down));
        QCOMPARE(history.selectedCommit()->hash, commits.at(0).hash);

        // A click on a pinned header selects nothing beneath it.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        // The second section has 7 rows of 46 pixels, 322 in all, more than the 300 the list is
        // high. At the end of the scroll range its header would therefore lie above the viewport,
        // but it is held at 0 and covers rows. A hit test has to give the header precedence; -1
        // means no row.
        const QRect pinned = list.headerRect(1);
        QCOMPARE(pinned.top(), 0);
        QCOMPARE(list.indexAt(pinned.center()), -1);
    }

    // Scrolled to the end, the last loaded row asks for the next page; the selection is kept in view
    // with the least movement.
    void pagesAtTheEndAndFollowsTheSelection() {
        TempRepo repo;
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", 450, clock));
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
        auto model = loaded(repo, std::nullopt);
        HistoryModel& history = *HistoryModel::of(*model);
        // A page holds 300 commits, so 450 of them take two: 300 now and the remaining 150 once
        // the end is reached.
        QCOMPARE(history.commits().size(), 300);
        QVERIFY(history.hasMore());
        CommitList list(model.get());
        list.resize(420, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.verticalScrollBar()->value(), 0);

        // Down from the last row in sight scrolls by one row, no more.
        const int visible = list.viewport()->height() / 46;
        // In a viewport 600 high, 600 / 46 gives 13 whole rows, 0 to 12, and a sliver of row 13.
        // Selecting row 12 needs no scrolling; moving on to row 13 scrolls just until its bottom
        // is the viewport's last pixel.
        history.select(history.commits().at(visible - 1));
        QCOMPARE(list.verticalScrollBar()->value(), 0);
        history.moveSelection(+1);
        QCOMPARE(list.rowRect(visible).bottom(), list.viewport()->height() - 1);
        // A row that comes in from below stops at the lower edge, one that comes in from above at
        // the upper edge, so the direction of the jump decides where it ends up.
        history.select(history.commits().at(250));
        QCOMPARE(list.rowRect(250).bottom(), list.viewport()->height() - 1);
        history.select(history.commits().at(10));
        QCOMPARE(list.rowRect(10).top(), 0);

        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        // Painting the last row is what asks for the page. Scrolling alone only schedules a paint,
        // so it is forced here.
        list.repaint();
        QTRY_COMPARE_WITH_TIMEOUT(history.commits().size(), 450, 20000);
        settle();
        QVERIFY(!history.hasMore());
        // The new rows have moved the end of the scroll range, so the list has to go there again.
        // This time hasMore() is false and painting the last row must leave the log at 450.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        list.repaint();
        settle();
        QCOMPARE(history.commits().size(), 450);
    }

    // Page keys move the selection by a screenful, so Down goes on from there; Home and End (with Ctrl
    // too) go to the first and the last commit, End reading on page by page to the end of the history
    // with the keyboard on each page's last row as it comes, and selecting only that last commit.
    void pageKeysHomeAndEndMoveTheSelection() {
        LongLog log;
        HistoryModel& history = *HistoryModel::of(*log.model);
        CommitList& list = log.list;
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const int screenful = list.viewport()->height() / 46;
        const auto selected = [&] {
            const CommitLog& commits = history.commits();
            for (qsizetype i = 0; i < commits.size(); ++i)
                if (history.selectedCommit() && commits.at(i).hash == history.selectedCommit()->hash)
                    return i;
            // The cast matters: without a declared return type, both returns of the lambda must
            // have the same type, and the index is a qsizetype.
            return qsizetype(-1);
        };

        click(list, 2);
        // With 13 rows to a screenful the selection goes from 2 to 15, with Down to 16, and with
        // Page Up back to 3. The next Page Up would lead to -10 and stops at 0.
        QTest::keyClick(&list, Qt::Key_PageDown);
        QCOMPARE(selected(), 2 + screenful);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(selected(), 3 + screenful);
        QVERIFY(list.rowRect(selected()).intersects(list.viewport()->rect()));
        QTest::keyClick(&list, Qt::Key_PageUp);
        QCOMPARE(selected(), 3);
        QTest::keyClick(&list, Qt::Key_PageUp);
        QCOMPARE(selected(), 0);

        // The second time every page is there already.
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            // Selecting before the signals are connected keeps this change out of the count below.
            history.select(history.commits().at(5));
            QList<int> pageEnds;
            const QMetaObject::Connection paged = connect(&history, &HistoryModel::commitsChanged, this,
                                                          [&] { pageEnds << list.painted().focusRow(); });
            int selections = 0;
            const QMetaObject::Connection chosen =
                connect(&history, &HistoryModel::selectedCommitChanged, this, [&] { ++selections; });
            QTest::keyClick(&list, Qt::Key_End, modifiers);
            QTRY_COMPARE_WITH_TIMEOUT(history.selectedCommit()->hash, history.commits().last().hash, 20000);
            // The lambdas refer to variables of this pass of the loop, but the connections hang on
            // the test object and would outlive them. Up and Home below change the selection
            // again, too.
            disconnect(paged);
            disconnect(chosen);
            QCOMPARE(history.commits().size(), 700);
            QVERIFY(!history.hasMore());
            // The rows the keyboard rests on while pages are read are not selected; only the last
            // commit of the whole history is.
            QCOMPARE(selections, 1);
            // The keyboard's row is noted whenever the commits change. When the log grows from 300
            // to 600 it is on row 299, and from 600 to 700 on row 599. In the second pass no page
            // is left to read, so nothing is noted.
            QCOMPARE(pageEnds, modifiers == Qt::NoModifier ? (QList<int>{299, 599}) : QList<int>());
            QCOMPARE(list.painted().focusRow(), 699);
            QVERIFY(list.rowRect(699).intersects(list.viewport()->rect()));
            // The image names depend only on the appearance, so a second pass would just write the
            // same files again.
            if (modifiers == Qt::NoModifier)
                for (const bool dark : {false, true}) {
                    Tokens::forceAppearance(&list, dark);
                    QVERIFY(
                        saveGrab(list, QStringLiteral("commit-log-end-%1.png")
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                }
            QTest::keyClick(&list, Qt::Key_Up);
            QCOMPARE(selected(), 698);
            QTest::keyClick(&list, Qt::Key_Home, modifiers);
            QCOMPARE(selected(), 0);
            QCOMPARE(list.verticalScrollBar()->value(), 0);
            settle();
        }
    }

    // A key on the way to the end stops there, and goes on from the row the keyboard reached.
    void aKeyOnTheWayToTheEndGoesOnFromThere() {
        LongLog log;
        HistoryModel& history = *HistoryModel::of(*log.model);
        CommitList& list = log.list;
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::keyClick(&list, Qt::Key_End);
        // The keyboard jumps to the last loaded row within the key press itself, before the next
        // page can arrive. That is the moment the next key has to interrupt.
        QCOMPARE(list.painted().focusRow(), 299);
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(history.selectedCommit()->hash, history.commits().at(298).hash);
        // Gives the page already asked for time to arrive. It must not carry the selection on to
        // the end after Up has ended the journey.
        settle();
        QCOMPARE(history.selectedCommit()->hash, history.commits().at(298).hash);
    }

    // A page that fails says so once below the last row; painting the row again asks for nothing until
    // the message is clicked.
    void aFailedPageShowsOnceAndWaitsForAClick() {
        TempRepo repo;
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", 450, clock));
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
        repo.branch(QStringLiteral("gone"));
        auto model = loaded(repo, std::nullopt);
        HistoryModel& history = *HistoryModel::of(*model);
        run(history.setScope(HistoryModel::Scope::branch(QStringLiteral("gone"))));
        // The first page of "gone" is loaded by now. With the branch deleted, reading the next
        // page fails because its name no longer leads to a commit.
        repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
        // Leaves rows 0 to 298, and the checks below rely on 298 being the last one.
        history.setCommits(history.commits().mid(0, 299));
        // The signal comes when loading starts and when it ends, so only the starts are counted.
        // The scope was loaded before this connection and the list is shown after it, so the count
        // covers exactly the reads the list causes.
        int reads = 0;
        connect(&history, &HistoryModel::isLoadingChanged, this, [&] {
            if (history.isLoading()) ++reads;
        });
        CommitList list(model.get());
        list.resize(420, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (int i = 0; i < 5; ++i) {
            // The failure message takes up room below the last row, so the end of the scroll range
            // is looked up again in each pass. The last row is painted five times and still only
            // one read is started.
            list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
            list.viewport()->repaint();
            settle();
        }
        QCOMPARE(reads, 1);
        QVERIFY(history.pageError());
        QVERIFY(list.rowRect(298).isValid());
        // A small area 20 pixels below the last row, inside the message. It has to lie in the
        // viewport, or the click on its centre would not reach the list.
        const QRect failure(list.rowRect(298).bottomLeft() + QPoint(20, 20), QSize(100, 10));
        QVERIFY(list.viewport()->rect().contains(failure));

        // The branch has to be back before the click, because the click starts the read at once.
        // That read then adds the missing commits to the 299 kept.
        repo.branch(QStringLiteral("gone"));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, failure.center());
        settle();
        QCOMPARE(reads, 2);
        QVERIFY(!history.pageError());
        QCOMPARE(history.commits().size(), 450);
    }

    // Repository text in a row's help is escaped, never read as markup; a chip tells its kind.
    void toolTipsShowTheSubjectAsPlainText() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "a", QStringLiteral("Use <b>bold</b> & co"));
        repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
        auto model = loaded(repo, std::nullopt);
        CommitList list(model.get());
        list.resize(420, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QRect row = list.rowRect(0);
        const auto help = [&](QPoint at) {
            // The event is handled before sendEvent() returns, so the application-wide tool tip
            // text can be read straight afterwards.
            QHelpEvent event(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list.viewport(), &event);
            return QToolTip::text();
        };
        // The <qt> tag makes Qt treat the help as rich text, which is why the subject's own <, >
        // and & have to be escaped to show as typed.
        QCOMPARE(help(QPoint(row.left() + 40, row.top() + 12)),
                 QStringLiteral("<qt>Use &lt;b&gt;bold&lt;/b&gt; &amp; co</qt>"));
        // Lays out the same row outside the list, at the same width, to learn where its chip is.
        // The layout counts from the row's own corner, so the row's top left is added to get a
        // point in the viewport.
        const CommitRow::Style style(false);
        const CommitRow::Layout parts =
            CommitRow(*HistoryModel::of(*model), 0, false).layout(row.width(), style, {});
        QVERIFY(!parts.chip.isEmpty());
        QVERIFY(help(parts.chip.center().toPoint() + row.topLeft()).contains(QStringLiteral("Checked out")));
        QToolTip::hideText();
    }

    // Apart from the hovered row, this only proves that the images could be made and saved; how
    // they look has to be judged by eye. The model is shared by both passes, while the column is
    // new in each.
    void grabsLightAndDark() {
        LogRepo log;
        log.repo.git(
            {QStringLiteral("branch"), QStringLiteral("release/2026-spring-cleanup-of-the-parser"), log.fix});
        auto model = loaded(log.repo, QStringLiteral("main"));
        HistoryModel& history = *HistoryModel::of(*model);
        history.setSearchDelay(std::chrono::milliseconds(0));
        for (const bool dark : {false, true}) {
            const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
            HistoryLog column(*model, *HistoryModel::of(*model));
            Tokens::forceAppearance(&column, dark);
            column.resize(440, 560);
            history.select(history.commits().at(1));
            history.compare(history.commits().at(6));
            settle();
            column.show();
            QVERIFY(QTest::qWaitForWindowExposed(&column));
            // The move is sent to the viewport directly, so the hovered row does not depend on
            // where the real pointer is.
            const QPoint over = column.list()->rowRect(3).center();
            QMouseEvent move(QEvent::MouseMove, over, column.list()->viewport()->mapToGlobal(over),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(column.list()->viewport(), &move);
            QCOMPARE(column.list()->hoveredIndex(), 3);
            QVERIFY(column.grab().save(grabFolder() + QStringLiteral("/commit-log-") + look +
                                       QStringLiteral(".png")));

            // The menu is declared after the column that holds its parent, so it is destroyed
            // first. The other way round the parent would delete an object on the stack.
            QMenu menu(column.list());
            CommitMenu(model.get(), history.commits().last(), column.list()->actions()).addTo(&menu);
            // popup() returns at once, where exec() would block until the menu closes and leave no
            // chance to grab it.
            menu.popup(column.mapToGlobal(QPoint(40, 40)));
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            QVERIFY(menu.grab().save(grabFolder() + QStringLiteral("/commit-menu-") + look +
                                     QStringLiteral(".png")));
            menu.close();

            history.search(QStringLiteral("fix"));
            settle();
            QVERIFY(column.grab().save(grabFolder() + QStringLiteral("/commit-search-") + look +
                                       QStringLiteral(".png")));
            history.search(QStringLiteral("nowhere"));
            settle();
            QVERIFY(column.grab().save(grabFolder() + QStringLiteral("/commit-nomatch-") + look +
                                       QStringLiteral(".png")));
            // The next pass picks commits 1 and 6 by their place in the full log, so the search
            // has to be gone before it starts.
            history.search(QString());
            settle();
        }
    }
};

// The class with Q_OBJECT lives in this .cpp file, so its generated moc code is included here,
// below the definition it needs.
CORVASK_WIDGETS_TEST_MAIN(CommitListTest)
#include "test_commit_list.moc"
