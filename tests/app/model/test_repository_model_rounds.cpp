/*
 * Checks how a repository model records, shows and clears review rounds, and how it announces the
 * rounds an agent leaves behind. The tests work on git repositories made for them: they change a
 * file, run a model task to its end, then compare the model's state objects, the round refs in git
 * and often the stored record. Saving can go on after a task has ended, so a test waits until
 * isSavingRecord is false before it loads the record again. Two tests start a task and act on the
 * model before that task is finished. The openReviewOnFinish preference outlives a test, so
 * cleanup turns it off.
 */
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/preference_waits.h"
#include "support/review_state_writer.h"

#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "kit/review/review_record.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The round refs of the worktree, by number.
QStringList roundRefs(const TempRepo& repo, const QString& worktree) {
    // Asks git itself rather than the model, so a test can tell when the record and the refs
    // disagree. The format prints one full ref name per line, and the part after the last slash is
    // the round number.
    const QString refs = repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
                                   Repository::roundsRefPrefix(worktree)});
    QStringList numbers;
    for (const QString& ref : refs.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        numbers.append(ref.section(QLatin1Char('/'), -1));
    // The numbers are sorted as text, which would put "10" before "2". The tests here make at most
    // three rounds, so text order and number order agree.
    numbers.sort();
    return numbers;
}

// Reduces rounds to their numbers and keeps the list's order, so one comparison checks how many
// there are, which they are and how they are ordered.
QList<qint64> numbers(const QList<Round>& rounds) {
    QList<qint64> list;
    for (const Round& round : rounds)
        list.append(round.number);
    return list;
}

// Blocks the ref of a round number with git's lock file, so creating or deleting it fails.
void lockRound(const TempRepo& repo, const QString& worktree, int number) {
    // Git takes a ref by creating a file with the ref's name plus ".lock", and gives up when that
    // file exists already. For round 1 this leaves such a file next to where the ref "1" would
    // stand.
    const QString ref = Repository::roundsRefPrefix(worktree) + QString::number(number);
    const QString lock = repo.path() + QStringLiteral("/.git/") + ref + QStringLiteral(".lock");
    // Before the first round is recorded the folder of the round refs need not exist, and opening
    // the lock file would then fail.
    QDir().mkpath(QFileInfo(lock).path());
    QFile file(lock);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void setOpenReviewOnFinish(bool on) {
    QVERIFY(testing::writeSetting(QStringLiteral("openReviewOnFinish"), on));
}

} // namespace

// Rounds are looked up by worktree path in the record, so tests with a single worktree use
// repo.path() as the key and tests with a linked one use both paths.
class RepositoryModelRoundsTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. Without it a row that turned
    // the preference on would let a later test open the review when an agent finishes.
    void cleanup() { setOpenReviewOnFinish(false); }

    void recordingTwiceWithoutAChangeMakesNoSecondRound() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        run(model->recordRound());
        const QList<Round> rounds = ReviewState::of(*model).record().rounds.value(repo.path());
        QCOMPARE(numbers(rounds), QList<qint64>{1});
        QCOMPARE(rounds.first().label, QStringLiteral("Recorded by you"));
        // The tree is computed afresh here. It equals the one in the round because no file was
        // written since the recording.
        QCOMPARE(rounds.first().tree, repo.repository().snapshotTree());
        // A round the user records counts as read when nothing else is unread, so there is nothing
        // to announce.
        QCOMPARE(ReviewState::of(*model).record().arrival(repo.path()), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        // A second store on the same path reads what was saved, independent of the record the
        // model holds in memory.
        const QList<Round> saved = ReviewStore(repo.path()).load().rounds.value(repo.path());
        QCOMPARE(numbers(saved), QList<qint64>{1});
        QCOMPARE(saved.first().commit, rounds.first().commit);

        // Nothing was written in between, so the second recording ends in a notice, and both the
        // record and the refs still hold round 1 alone.
        run(model->recordRound());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Nothing changed since the last round."));
        QCOMPARE(numbers(ReviewState::of(*model).record().rounds.value(repo.path())), QList<qint64>{1});
        QCOMPARE(roundRefs(repo, repo.path()), QStringList{QStringLiteral("1")});
        settle(*model);
    }

    // The next number comes from the refs as well as the record. Counting from the emptied record
    // alone would give 1, whose ref still exists; with refs 1 and 2 left over, the next round has
    // to be 3.
    void numbersContinueAboveRefsTheRecordLost() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        run(model->recordRound());
        repo.write(QStringLiteral("a.txt"), "b\n");
        run(model->recordRound());
        QCOMPARE(roundRefs(repo, repo.path()), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // As when the record file was removed: the refs are still there.
        ReviewRecord record = ReviewState::of(*model).record();
        record.rounds.clear();
        record.readRounds.reset();
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        // The file is the same as in round 2, yet a round is made: the emptied record has no last
        // round to compare with.
        run(model->recordRound());
        QCOMPARE(numbers(ReviewState::of(*model).record().rounds.value(repo.path())), QList<qint64>{3});
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        settle(*model);
    }

    // Each step records after a change: "u" by the user, "a" as an agent that finished.
    void arrivalsAndWhatOpeningTheReviewShows_data() {
        // Rounds are numbered by step, from 1. In "uaa" the user's round 1 is read and the agent's
        // rounds 2 and 3 are not, so the arrival names the newest, 3, and the last read one, 1. In
        // "au" the user's round 2 does not mark the agent's round 1 as read, so the arrival moves
        // on to 2 and has no previous round.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<qint64>("unread");   // the arrival's round, 0 for none
        QTest::addColumn<qint64>("previous"); // the arrival's previous round, 0 for none
        QTest::newRow("user round is read") << QStringLiteral("u") << qint64(0) << qint64(0);
        QTest::newRow("first agent round") << QStringLiteral("a") << qint64(1) << qint64(0);
        QTest::newRow("agent after user") << QStringLiteral("ua") << qint64(2) << qint64(1);
        QTest::newRow("user round while agent's is unread") << QStringLiteral("au") << qint64(2) << qint64(0);
        QTest::newRow("two agent rounds after a read one") << QStringLiteral("uaa") << qint64(3) << qint64(1);
    }
    void arrivalsAndWhatOpeningTheReviewShows() {
        QFETCH(QString, steps);
        QFETCH(qint64, unread);
        QFETCH(qint64, previous);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        for (qsizetype step = 0; step < steps.size(); ++step) {
            // The step number is the whole content, so a file holding "0" after the first step
            // holds "1" after the second. Without a new content in each step a recording would
            // find nothing to record.
            repo.write(QStringLiteral("a.txt"), QByteArray::number(step));
            if (steps.at(step) == QLatin1Char('u'))
                run(model->recordRound());
            else
                run(model->agentFinished(repo.path()));
        }
        const QList<Round> rounds = ReviewState::of(*model).record().rounds.value(repo.path());
        QCOMPARE(rounds.size(), steps.size());
        QCOMPARE(rounds.last().label, steps.endsWith(QLatin1Char('u')) ? QStringLiteral("Recorded by you")
                                                                       : QStringLiteral("Agent finished"));
        const std::optional<RoundArrival> arrival = ReviewState::of(*model).record().arrival(repo.path());
        // Zero can stand for a missing round because numbering starts at 1.
        QCOMPARE(arrival ? arrival->round.number : 0, unread);
        QCOMPARE(arrival && arrival->previous ? arrival->previous->number : 0, previous);
        QVERIFY(!ReviewState::of(*model).isReviewing());

        // Puts a line in the selection first, so that the check after opening can tell a cleared
        // selection from one that was never there.
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 0}}}});
        run(model->openReview());
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(ReviewState::of(*model).record().arrival(repo.path()), std::nullopt);
        // Numbers start at 1 and list positions at 0, so previous round 1 is rounds.at(0). With no
        // previous round the review shows all changes.
        const RoundView expected = previous ? RoundView::since(rounds.at(previous - 1)) : RoundView::all();
        QCOMPARE(ReviewState::of(*model).roundView(), expected);
        // Only a chosen view clears the selection; without an arrival nothing was chosen.
        QCOMPARE(ReviewState::of(*model).selection().isEmpty(), unread != 0);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(repo.path()).load().arrival(repo.path()), std::nullopt);
        settle(*model);
    }

    // The agent makes no round here, and unlike a recording by the user it raises no notice about
    // that. The model still loads the changes once.
    void anAgentFinishingWithNothingChangedStillRefreshes() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        run(model->recordRound());
        // Created after the start and the first recording, so the loads of those two are not
        // counted.
        LoadCounter loads(*model);
        run(model->agentFinished(repo.path()));
        QCOMPARE(numbers(ReviewState::of(*model).record().rounds.value(repo.path())), QList<qint64>{1});
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(loads.count, 1);
        settle(*model);
    }

    // Passing no worktree to agentFinished stands for an agent whose session covers several. The
    // main worktree goes from round 1 to 2, while the linked one gets its own round 1, since
    // numbers are counted per worktree.
    void aSharedSessionGivesEachWorktreeItsRound() {
        Linked linked;
        linked.repo.write(QStringLiteral("a.txt"), "changed\n");
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        run(model->recordRound()); // the main worktree's round 1
        // The main worktree needs a content that differs from its round 1, or the agent's finish
        // would add no round there.
        linked.repo.write(QStringLiteral("a.txt"), "changed again\n");
        run(model->agentFinished(std::nullopt));
        QCOMPARE(numbers(ReviewState::of(*model).record().rounds.value(linked.repo.path())),
                 (QList<qint64>{1, 2}));
        QCOMPARE(numbers(ReviewState::of(*model).record().rounds.value(linked.linked)), QList<qint64>{1});
        QCOMPARE(ReviewState::of(*model).record().arrival(linked.repo.path())->round.number, 2);
        QCOMPARE(ReviewState::of(*model).record().arrival(linked.linked)->round.number, 1);
        QCOMPARE(roundRefs(linked.repo, linked.linked), QStringList{QStringLiteral("1")});
        settle(*model);
    }

    // The review opens in one case out of four: the preference is on, no review is open, and the
    // agent worked in the selected worktree.
    void openReviewOnFinish_data() {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("reviewing");
        QTest::addColumn<bool>("otherWorktree");
        QTest::addColumn<bool>("opens");
        QTest::newRow("off") << false << false << false << false;
        QTest::newRow("on") << true << false << false << true;
        QTest::newRow("on, review already open") << true << true << false << false;
        QTest::newRow("on, another worktree's agent") << true << false << true << false;
    }
    void openReviewOnFinish() {
        QFETCH(bool, setting);
        QFETCH(bool, reviewing);
        QFETCH(bool, otherWorktree);
        QFETCH(bool, opens);
        setOpenReviewOnFinish(setting);
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        run(model->recordRound());
        // This round is the user's and counts as read. The view set below starts from it, which is
        // also the view that opening the review would choose, so one comparison serves the rows
        // that open and those that do not.
        const Round first = ReviewState::of(*model).record().rounds.value(linked.repo.path()).first();
        ReviewState::of(*model).setIsReviewing(reviewing);
        const RoundView shown = RoundView::since(first);
        model->assignRoundView(shown);
        const QString finished = otherWorktree ? linked.linked : linked.repo.path();
        linked.repo.write(QStringLiteral("a.txt"), "changed\n");
        // Gives the linked worktree a new file, so whichever worktree the row names has something
        // to record.
        QFile::copy(linked.repo.path() + QStringLiteral("/a.txt"), linked.linked + QStringLiteral("/b.txt"));

        run(model->agentFinished(finished));
        QVERIFY(ReviewState::of(*model).record().rounds.value(finished).size() >= 1);
        QCOMPARE(ReviewState::of(*model).isReviewing(), reviewing || opens);
        // Opening shows the changes since the round read last; otherwise the view stays.
        QCOMPARE(ReviewState::of(*model).roundView(), shown);
        // Opening the review ends the arrival. In the other rows it stays, even when a review was
        // already open, so the user can still be told of the new round.
        QCOMPARE(ReviewState::of(*model).record().arrival(finished).has_value(), !opens);
        settle(*model);
    }

    // The view is already "all", so setting it again changes no value and sends no signal. The
    // choice must still count as having looked: it clears the selection, ends the arrival, also in
    // the stored record, and loads the changes once.
    void choosingTheViewShownStillEndsTheArrivalAndTheSelection() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        repo.write(QStringLiteral("a.txt"), "b\n");
        run(model->agentFinished(repo.path()));
        QVERIFY(ReviewState::of(*model).record().arrival(repo.path()));
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 0}}}});
        QSignalSpy views(&ReviewState::of(*model), &ReviewState::roundViewChanged);
        LoadCounter loads(*model);

        run(model->setRoundView(RoundView::all()));
        QCOMPARE(views.count(), 0);
        QVERIFY(ReviewState::of(*model).selection().isEmpty());
        QCOMPARE(ReviewState::of(*model).record().arrival(repo.path()), std::nullopt);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(repo.path()).load().arrival(repo.path()), std::nullopt);
        QCOMPARE(loads.count, 1);
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
        settle(*model);
    }

    void aUserAndAnAgentRecordingAtOnceNeverClash() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        for (int attempt = 0; attempt < 3; ++attempt) {
            repo.write(QStringLiteral("a.txt"), QByteArray::number(attempt));
            // Removes what an earlier attempt may have left, so the notice checked after the loop
            // can only come from the last one.
            OperationStatus::of(*model).dismissNotice();
            // A QCoro task begins to run when it is called, so both recordings are under way
            // before either is awaited. In the first attempt they compete for number 1; one round
            // must come out of it, and the next attempt then gets 2.
            QCoro::Task<> user = model->recordRound();
            QCoro::Task<> agent = model->agentFinished(repo.path());
            run(std::move(user));
            run(std::move(agent));
            QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
            QCOMPARE(ReviewState::of(*model).record().rounds.value(repo.path()).size(), attempt + 1);
            QCOMPARE(ReviewState::of(*model).record().rounds.value(repo.path()).last().number, attempt + 1);
        }
        // The agent's recording waited for the user's and found nothing new.
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(roundRefs(repo, repo.path()).size(), 3);
        settle(*model);
    }

    // A model closed while it records a round lets the recording go without touching what it owned.
    void aModelClosedWhileARoundIsRecordedLetsItGo() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        repo.write(QStringLiteral("a.txt"), "b\n");
        QCoro::Task<> recording = model->recordRound(); // waits for its snapshot on the pool
        // Destroys the model while the coroutine is still suspended. What resumes later must find
        // out that the model is gone before it uses any of it.
        model.reset();
        // The snapshot on the pool has to end first, here within two minutes. Only then can the
        // event calls below deliver its result and resume the coroutine, which is the moment this
        // test is about.
        QVERIFY(gitPool().waitForDone(120000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void aFailedRecordingLeavesTheRecordAndTheRefsAlone() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // No round exists yet, so the recording will ask for number 1, the one that is blocked.
        lockRound(repo, repo.path(), 1);
        run(model->recordRound());
        QVERIFY(OperationStatus::of(*model).errorMessage()->startsWith(
            QStringLiteral("Could not record the round: ")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QVERIFY(ReviewState::of(*model).record().rounds.isEmpty());
        // The lock file lies among the refs, but git does not list it as one, so an empty list
        // means that no round was made.
        QVERIFY(roundRefs(repo, repo.path()).isEmpty());
        settle(*model);
    }

    void clearingRounds_data() {
        QTest::addColumn<bool>("switches");
        QTest::newRow("same worktree") << false;
        QTest::newRow("another worktree selected meanwhile") << true;
    }
    // Clearing belongs to the worktree that was selected when it started. The second row selects
    // another one while the task is pending, and the rounds of the first must still go, from the
    // record, the store and git.
    void clearingRounds() {
        QFETCH(bool, switches);
        Linked linked;
        linked.repo.write(QStringLiteral("a.txt"), "changed\n");
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        run(model->recordRound());
        const Round round = ReviewState::of(*model).record().rounds.value(linked.repo.path()).first();
        model->assignRoundView(RoundView::since(round));

        QCoro::Task<> clearing = model->clearRounds();
        if (switches) {
            run(model->selectWorktree(linked.linked));
            // Gives the newly selected worktree a view other than "all". If the clearing reset the
            // view without looking at the selection, the last comparison would show it.
            model->assignRoundView(RoundView::since(round));
        }
        run(std::move(clearing));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Cleared the rounds of this worktree."));
        QVERIFY(!ReviewState::of(*model).record().rounds.contains(linked.repo.path()));
        // readRounds is optional, so having none at all is as good as having no entry for this
        // worktree.
        QVERIFY(!ReviewState::of(*model).record().readRounds ||
                !ReviewState::of(*model).record().readRounds->contains(linked.repo.path()));
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QVERIFY(!ReviewStore(linked.repo.path()).load().rounds.contains(linked.repo.path()));
        QVERIFY(roundRefs(linked.repo, linked.repo.path()).isEmpty());
        QCOMPARE(ReviewState::of(*model).roundView(), switches ? RoundView::since(round) : RoundView::all());
        settle(*model);
    }

    void aFailedClearKeepsTheRounds() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        run(model->recordRound());
        // The ref of round 1 exists by now, so the lock blocks its deletion. The record must then
        // keep the round as well, or it would no longer match git.
        lockRound(repo, repo.path(), 1);
        run(model->clearRounds());
        QVERIFY(OperationStatus::of(*model).errorMessage()->startsWith(
            QStringLiteral("Could not clear the rounds: ")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(numbers(ReviewState::of(*model).record().rounds.value(repo.path())), QList<qint64>{1});
        settle(*model);
    }

    // The base is kept per worktree path in the stored record, and changing it loads the changes
    // once, because they are compared with another branch from then on.
    void theBaseBranchIsStoredAndLoaded() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.branch(QStringLiteral("topic"));
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        LoadCounter loads(*model);
        run(model->setBaseBranch(QStringLiteral("topic")));
        QCOMPARE(ReviewState::of(*model).base(), QStringLiteral("topic"));
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(repo.path()).load().bases.value(repo.path()), QStringLiteral("topic"));
        QCOMPARE(loads.count, 1);
        settle(*model);
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included below the class.
CORVASK_TEST_MAIN(RepositoryModelRoundsTest)
#include "test_repository_model_rounds.moc"
