/*
 * Drives a CommitDetail pane over real temporary git repositories and checks what it shows as the
 * history model changes. Each test builds a repository, loads it into a DetailModel, and then acts
 * on the history (select, compare, setScope, setScrollTarget) or on the pane's own buttons. The
 * pane takes its state from the history that belongs to the same view model, so most checks change
 * one and read the other. A check made straight after a call covers what happens synchronously.
 * Work that ends later is reached through settle(), run() or a QTRY macro first.
 */
#include "app/model/branch_state.h"
#include "app/views/commit/commit_detail.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/commit_message.h"
#include "app/views/commit/comparison_detail.h"
#include "detail_fixture.h"
#include "rows_cover.h"
#include "support/branch_state_writer.h"
#include "support/pool_gate.h"
#include "support/widgets_test_main.h"

#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Numbers the repeated word from zero, one per line and with a closing newline: lines(2, "x = ")
// gives "x = 0" and "x = 1".
QString lines(int count, const QString& word) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += word + QString::number(i) + QLatin1Char('\n');
    return text;
}

// main with one commit; feature two commits ahead of it, checked out.
struct Ahead {
    // The members are filled in commit order, so root is the parent of first and first the parent
    // of second. The repository is left on feature.
    TempRepo repo;
    QString root;
    QString first;
    QString second;
    Ahead() {
        root = repo.commitFile(QStringLiteral("a.py"), "def a():\n    return 1\n", QStringLiteral("Root"));
        repo.branch(QStringLiteral("feature"));
        repo.checkout(QStringLiteral("feature"));
        // Replaces both lines of a.py with 80 new ones, which makes a diff taller than the 400
        // pixel pane of the scrolling test.
        first = repo.commitFile(QStringLiteral("a.py"), lines(80, QStringLiteral("x = ")).toUtf8(),
                                QStringLiteral("Grow the file"));
        second = repo.commitFile(QStringLiteral("b.py"), lines(80, QStringLiteral("y = ")).toUtf8(),
                                 QStringLiteral("Add b"));
    }
};

// Counts the widget's paints and notes each one made at another height than its content asks for.
class PaintedHeights : public QObject {
  public:
    // The filter sees the widget's events from here on, so paints made before construction are not
    // counted.
    explicit PaintedHeights(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    int paints = 0;
    QStringList wrong; // "<painted> for <asked>"

  protected:
    // An event filter runs before the widget handles the event, so the height read here is the one
    // the coming paint uses.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        ++paints;
        // The height is asked for at the present width, because wrapped text needs more height in
        // a narrower widget. A paint at 60 pixels where the content needs 200 is noted as "60 for
        // 200".
        const int asked = m_widget->heightForWidth(m_widget->width());
        if (m_widget->height() != asked)
            wrong.append(QStringLiteral("%1 for %2").arg(m_widget->height()).arg(asked));
        // Returning false lets the paint go on to the widget; true would swallow it and leave the
        // widget undrawn.
        return false;
    }

  private:
    QWidget* m_widget;
};

} // namespace

// Qt Test runs each private slot as a test of its own. Each one makes its own repository and
// model, so none depends on what another left behind.
class CommitDetailTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void titleSaysWhereTheCommitStands() {
        Ahead ahead;
        DetailModel detail(ahead.repo, QStringLiteral("main"));
        HistoryModel& history = *detail.history;
        CommitDetail pane(detail.model.get());
        // The first commit exists only on feature, which is what "Not in main" reports, while root
        // is an ancestor of both branches.
        history.select(commitOf(history, ahead.first));
        QCOMPARE(pane.title(), QStringLiteral("Not in main \u00b7 ") + ahead.first.left(7));
        history.select(commitOf(history, ahead.root));
        QCOMPARE(pane.title(), QStringLiteral("On main \u00b7 ") + ahead.root.left(7));
        // No commit is picked again after the scope changes. The title must keep root's hash and
        // drop the place by itself, since place is told only in the scope the model starts with.
        run(history.setScope(HistoryModel::Scope::branch(QStringLiteral("feature"))));
        settle();
        QCOMPARE(pane.title(), QStringLiteral("Commit \u00b7 ") + ahead.root.left(7));
        run(history.setScope(HistoryModel::Scope::all()));
        settle();
        // The same commit read "Not in main" above, so the plain label here comes from the scope
        // and not from the commit.
        QCOMPARE(CommitDetail::placeLabel(commitOf(history, ahead.first), history), QStringLiteral("Commit"));

        // Without a base branch there is nothing to place the commit against, so the label stays
        // plain even in the starting scope.
        DetailModel baseless(ahead.repo);
        QCOMPARE(CommitDetail::placeLabel(commitOf(*baseless.history, ahead.first), *baseless.history),
                 QStringLiteral("Commit"));
    }

    void showsWhatTheHistoryPicked() {
        Ahead ahead;
        DetailModel detail(ahead.repo);
        HistoryModel& history = *detail.history;
        // Clears any selection that loading made, so that the pane is built with nothing picked.
        history.select(std::nullopt);
        CommitDetail pane(detail.model.get());
        QCOMPARE(pane.shown(), CommitDetail::Shown::placeholder);
        QCOMPARE(pane.placeholderText(), QStringLiteral("Pick a commit from the list."));

        history.select(commitOf(history, ahead.second));
        QCOMPARE(pane.shown(), CommitDetail::Shown::commit);
        // Read before the event loop turns again, while the diff is still on its way; settle()
        // then lets it arrive.
        QCOMPARE(pane.diffView()->status(), CommitDiffView::Status::loading);
        settle();
        QCOMPARE(pane.diffView()->status(), CommitDiffView::Status::none);
        QCOMPARE(pane.diffView()->files().size(), 1);
        // Another commit refills the message shown rather than building one.
        QPointer<QWidget> message = pane.diffView()->header();
        // A QPointer turns null when its widget is deleted, so a rebuilt header would fail the
        // comparison below instead of leaving a dangling pointer for the cast.
        history.select(commitOf(history, ahead.first));
        settle();
        QCOMPARE(pane.diffView()->header(), message.data());
        QCOMPARE(static_cast<CommitMessage*>(message.data())->commit().hash, ahead.first);

        history.compare(commitOf(history, ahead.root));
        settle();
        QCOMPARE(pane.shown(), CommitDetail::Shown::comparison);
        // The selection outlives the comparison: clearing it brings the commit back with no new
        // select().
        history.clearComparison();
        QCOMPARE(pane.shown(), CommitDetail::Shown::commit);

        // An empty commit says so under its message.
        ahead.repo.git({QStringLiteral("commit"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
                        QStringLiteral("Nothing")});
        // The commit was made by git behind the model's back, so the list must be read again
        // before its first entry is the new, empty commit.
        run(history.reload());
        history.select(history.commits().first());
        settle();
        QCOMPARE(pane.diffView()->status(), CommitDiffView::Status::message);
        QCOMPARE(pane.diffView()->statusMessage(), QStringLiteral("This commit changes no files."));
    }

    // A picked commit is drawn once its diff has come, or after a short wait when it does not come.
    void aPickedCommitIsDrawnWithItsDiff() {
        Ahead ahead;
        DetailModel detail(ahead.repo);
        HistoryModel& history = *detail.history;
        CommitDetail pane(detail.model.get());
        QVERIFY(!pane.diffView()->isHeld());
        history.select(commitOf(history, ahead.first));
        // Loading and hold are both checked before control returns to the event loop, so the hold
        // must begin within select() itself.
        QVERIFY(history.isLoadingDiff());
        QVERIFY(pane.diffView()->isHeld());
        QTRY_VERIFY(!history.isLoadingDiff());
        // A plain check, not a retried one: the hold has to be gone as soon as loading is seen to
        // have ended.
        QVERIFY(!pane.diffView()->isHeld());
        QCOMPARE(pane.diffView()->files().size(), 1);
        QCOMPARE(pane.diffView()->status(), CommitDiffView::Status::none);

        // A history with no repository loads no diff: the hold ends by itself.
        ViewModel unloaded(ahead.repo.path(), [](const QStringList&, double, std::function<void()>) {
            return owningWatcher(std::make_unique<int>(0));
        });
        // This model is never loaded, so the commit handed to its history is borrowed from the
        // loaded one.
        CommitDetail idle(unloaded.get());
        HistoryModel::of(*unloaded)->select(commitOf(history, ahead.first));
        QVERIFY(!HistoryModel::of(*unloaded)->isLoadingDiff());
        QVERIFY(idle.diffView()->isHeld());
        // With no diff to end the hold, only the passing of time can, hence the retried check.
        QTRY_VERIFY(!idle.diffView()->isHeld());
        settle();
    }

    void checkOutAsksFirstAndNamesWhereTheWorktreeIs() {
        Ahead ahead;
        DetailModel detail(ahead.repo);
        HistoryModel& history = *detail.history;
        CommitDetail pane(detail.model.get());
        QList<Commit> checkedOut;
        CommitActions actions;
        // Records the request instead of moving the worktree, so the test can tell asking from
        // doing.
        actions.checkOutCommit = [&](const Commit& commit) { checkedOut.append(commit); };
        pane.setActions(actions);
        history.select(commitOf(history, ahead.first));

        // Sets the branch state directly, so the wording can be tested for a named branch and,
        // further down, for none, without a checkout in the repository.
        BranchStateWriter::setBranch(BranchState::of(*detail.model), QStringLiteral("feature"));
        pane.checkOutButton()->click();
        QVERIFY(pane.confirmsCheckOut());
        QVERIFY(pane.checkOutConfirmation()->informativeText().startsWith(
            QStringLiteral("This worktree leaves feature and stands at the commit")));
        // Turning the question down must not reach the action. The empty list here also proves
        // that the single entry at the end comes from the second question.
        pane.checkOutConfirmation()->reject();
        QTRY_VERIFY(!pane.confirmsCheckOut());
        QVERIFY(checkedOut.isEmpty());

        BranchStateWriter::setBranch(BranchState::of(*detail.model), std::nullopt);
        // Asks again after the refusal, now with no branch, so the text has to fall back to "where
        // it is".
        pane.checkOutButton()->click();
        QMessageBox* box = pane.checkOutConfirmation();
        QCOMPARE(box->text(), QStringLiteral("Check out %1?").arg(ahead.first.left(7)));
        QVERIFY(box->informativeText().startsWith(QStringLiteral(
            "This worktree leaves where it is and stands at the commit, detached from any branch.")));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->windowTitle(), box->text());
        QVERIFY(box->windowFlags() & Qt::CustomizeWindowHint); // only the title and close buttons
        QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // The first button is the one that accepts, as the recorded commit shows.
        box->buttons().first()->click();
        QTRY_VERIFY(!pane.confirmsCheckOut());
        QCOMPARE(checkedOut.size(), 1);
        QCOMPARE(checkedOut.first().hash, ahead.first);
    }

    void menuHandsTheCommitAndBothActions() {
        Ahead ahead;
        DetailModel detail(ahead.repo);
        HistoryModel& history = *detail.history;
        CommitDetail pane(detail.model.get());
        history.select(commitOf(history, ahead.first));
        QString menuCommit;
        // The menu's content is supplied from outside: the pane passes the menu, its commit and
        // two callbacks, and the callback given here adds the entries.
        pane.setCommitMenu([&](QMenu* menu, const Commit& commit, std::function<void()> branch,
                               std::function<void()> worktree) {
            menuCommit = commit.hash;
            menu->addAction(QStringLiteral("New Branch Here\u2026"), branch);
            menu->addAction(QStringLiteral("New Worktree Here\u2026"), worktree);
        });
        QMenu* menu = pane.menuButton()->menu();
        // Emitting the signal by hand fills the menu without opening a popup, which would need
        // closing again.
        Q_EMIT menu->aboutToShow();
        QCOMPARE(menuCommit, ahead.first);
        QCOMPARE(pane.menuButton()->accessibleName(), QStringLiteral("More commit actions"));
        // The first callback opens the new branch sheet on the history. Its name carries the full
        // hash, while its label shows the seven-character hash and the subject.
        menu->actions().at(0)->trigger();
        QVERIFY(history.sheet());
        QCOMPARE(history.sheet()->kind(), BranchSheet::Kind::newBranch);
        QCOMPARE(history.sheet()->name(), ahead.first);
        QCOMPARE(history.sheet()->label(), ahead.first.left(7) + QStringLiteral(" Grow the file"));
        // The second callback leaves its request on the pane instead, as the commit to make a
        // worktree from.
        menu->actions().at(1)->trigger();
        QCOMPARE(pane.newWorktree()->hash, ahead.first);
    }

    void scrollsToTargetsJumpsToTopOnAnotherCommitAndAlwaysClears() {
        Ahead ahead;
        DetailModel detail(ahead.repo);
        HistoryModel& history = *detail.history;
        CommitDetail pane(detail.model.get());
        pane.resize(700, 400);
        pane.show();
        history.select(commitOf(history, ahead.first));
        settle();
        QScrollBar* bar = pane.diffView()->verticalScrollBar();
        // A place that is neither the top nor the file's offset, so an unwanted move would show.
        // The 80 lines give the bar enough range to hold 300.
        bar->setValue(300);
        // An unknown path is dropped without scrolling. Were it kept, it could act later on a diff
        // that does have the file.
        history.setScrollTarget(QStringLiteral("not/there.py"));
        QCOMPARE(history.scrollTarget(), std::nullopt);
        QCOMPARE(bar->value(), 300);

        history.setScrollTarget(QStringLiteral("a.py"));
        QCOMPARE(history.scrollTarget(), std::nullopt);
        // The offset is fractional and the bar takes whole numbers, so it is rounded. The target
        // is cleared at once, but the bar may arrive later, hence the retried check.
        const int target = int(std::round(*pane.diffView()->keyOffset(QStringLiteral("a.py"))));
        QTRY_COMPARE(bar->value(), target);

        // Starting from the far end means that the zero below can only come from picking the other
        // commit.
        bar->setValue(bar->maximum());
        history.select(commitOf(history, ahead.second));
        QCOMPARE(bar->value(), 0);
    }

    // Each commit picked, its diff still loading or in, is painted at its message's own height from the
    // first frame, whatever the message adds or drops (a body, chips, a merge note), and the file list
    // starts under it.
    void aPickedCommitsMessageIsPaintedWhole() {
        // Builds four shapes of message: root is one line, side one line on a branch, body has
        // twelve long lines and a tag, and merge has two parents.
        TempRepo repo;
        const QString root = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("One line"));
        repo.branch(QStringLiteral("side"));
        repo.checkout(QStringLiteral("side"));
        const QString side = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Side"));
        repo.checkout(QStringLiteral("main"));
        const QString body =
            repo.commitFile(QStringLiteral("a.txt"), "a2\n",
                            QStringLiteral("Say more\n\n") +
                                lines(12, QStringLiteral("A line of the body that wraps in the pane, ")));
        repo.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
        repo.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
                  QStringLiteral("Merge side"), QStringLiteral("side")});
        const QString merge = repo.head();
        DetailModel detail(repo);
        HistoryModel& history = *detail.history;
        // The pane first shows the shortest message, so the first pick in the loop has to grow it
        // at once.
        history.select(commitOf(history, root));
        CommitDetail pane(detail.model.get());
        pane.resize(700, 560);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        settle();
        CommitDiffView& view = *pane.diffView();
        // One watcher serves the whole loop because the header widget is refilled, not replaced,
        // when another commit is picked.
        PaintedHeights heights(view.header());
        // The order alternates tall and short messages and never repeats a commit in a row, so
        // each pick changes the message, and body is reached from a short one both times.
        for (const QString& hash : {body, root, merge, side, body}) {
            {
                // The gate lives for this block only: the pick and the first paint happen under
                // it, and settle() runs once it is gone.
                PoolGate gate;
                history.select(commitOf(history, hash));
                // Read after the pick, so the wait below ends only with a paint made after
                // select() has returned.
                const int paints = heights.paints;
                QTRY_VERIFY(heights.paints > paints);
                // The result is also empty when the view has no summary row, so this fails only if
                // a widget really covers one.
                QCOMPARE(widgetsOverRow(view, CommitDiffView::Row::Kind::fileListSummary), QList<QWidget*>());
            }
            settle();
            // Gives the paints that follow the diff's arrival time to happen, so that the watcher
            // sees them too.
            QTest::qWait(20);
            QCOMPARE(view.files().size(), 1);
            QCOMPARE(widgetsOverRow(view, CommitDiffView::Row::Kind::fileListSummary), QList<QWidget*>());
        }
        // Checked once at the end, so a failure lists the wrong heights from all the picks
        // together.
        QCOMPARE(heights.wrong, QStringList());
    }

    // A detail built while the history shows a commit whose diff is read shows that diff.
    void grabsACommitInLightAndDark() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("src/app.py"), "def main():\n    print('hello')\n    return 0\n",
                        QStringLiteral("Start"));
        repo.write(QStringLiteral("src/app.py"), "def main():\n    print('hello, world')\n    return "
                                                 "0\n\n\ndef extra(value):\n    return value * 2\n");
        repo.write(QStringLiteral("README.md"), "# App\n\nA small program.\n");
        // The length is given because the bytes contain a zero, where a plain C string would end.
        repo.write(QStringLiteral("logo.png"), QByteArray("\x89PNG\x00\x01", 6));
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        // The tag is made before the commit below, so it names the Start commit and not the one
        // shown.
        repo.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
        // The message mixes a wrapped paragraph, a list and a co-author trailer, so the pictures
        // show each of them.
        const QString hash =
            repo.commit(QStringLiteral("Greet the whole world and add a helper\n\nThe greeting now names the "
                                       "world, as the\ndesign asked.\n\n"
                                       "- extra() doubles a value\n- README says what it "
                                       "is\n\nCo-authored-by: Claude <noreply@anthropic.com>"));
        DetailModel detail(repo, QStringLiteral("main"));
        HistoryModel& history = *detail.history;
        history.select(commitOf(history, hash));
        settle();
        // Built only after the diff is in, and read with no settle() in between, so the
        // constructor itself has to take over the three files.
        CommitDetail pane(detail.model.get());
        QCOMPARE(pane.diffView()->files().size(), 3);
        QCOMPARE(pane.diffView()->status(), CommitDiffView::Status::none);
        pane.resize(760, 820);
        pane.show();
        for (bool dark : {false, true}) {
            // The same pane is switched between both looks; the short wait lets it repaint before
            // the grab.
            Tokens::forceAppearance(&pane, dark);
            QTest::qWait(20);
            QVERIFY(saveGrab(pane, dark ? QStringLiteral("commit-detail-dark")
                                        : QStringLiteral("commit-detail-light")));
        }
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file;
// without it the class's meta-object code would not be linked.
CORVASK_WIDGETS_TEST_MAIN(CommitDetailTest)
#include "test_commit_detail.moc"
