/*
 * Exercises the review side of a RepositoryModel: which diff parts are shown, viewed marks, notes,
 * rounds, moving between files, hunks and matches, and opening a file in an editor. Some tests
 * start the model on a real temporary repository so that its changes come from git; others leave
 * it unstarted and put changes or records in through the state writers. Actions go through the
 * model or WindowPresentation, and results are read back from ReviewState, WindowPresentation and
 * OperationStatus. The record is saved in the background, so tests wait for isSavingRecord() to
 * clear before they read or remove the stored file.
 */
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/window_presentation.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "support/changes_state_writer.h"
#include "support/isolation.h"
#include "support/operation_status_writer.h"
#include "support/review_state_writer.h"
#include "support/worktree_state_writer.h"

#include "app/model/diff_section.h"
#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/platform/workspace.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "kit/review/review_record.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <sys/stat.h>

using namespace corvask;
using namespace corvask::testing;

namespace {

QList<DiffPart> parts(const QList<DiffSection>& sections) {
    QList<DiffPart> list;
    for (const DiffSection& section : sections)
        list.append(section.part);
    return list;
}

// Ten lines, so that changes at both ends make two hunks.
QByteArray tenLines(const QByteArray& first, const QByteArray& last) {
    QByteArray text = first + "\n";
    for (int line = 2; line < 10; ++line)
        text += "line " + QByteArray::number(line) + "\n";
    return text + last + "\n";
}

// A changed file made by hand, one hunk of the given kinds in its unstaged diff.
FileChanges handMade(const QString& path, const QList<DiffLine::Kind>& kinds) {
    DiffHunk hunk;
    hunk.newStart = 40;
    int number = 40;
    for (DiffLine::Kind kind : kinds)
        hunk.lines.append(DiffLine{QStringLiteral("text"), number, number, kind, false}), ++number;
    FileDiff diff;
    diff.oldPath = diff.newPath = path;
    diff.hunks = {hunk};
    return FileChanges(path, std::nullopt, diff);
}

} // namespace

class RepositoryModelReviewTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;
    QTemporaryDir tools;

  private Q_SLOTS:
    // Runs once before the tests and fixes the login shell's environment. Commands are looked up
    // in the test's own bin directory first and then in the two system ones, so the PATH of
    // whoever runs the tests plays no part.
    void initTestCase() {
        QDir().mkpath(tools.filePath(QStringLiteral("bin")));
        Environment login = ProcessEnvironment::current();
        login.insert(QStringLiteral("PATH"),
                     tools.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        ShellEnvironment::useFixed(login);
    }

    // r: toggleReview, t: toggleTerminal, h: toggleHistory.
    void toggles_data() {
        QTest::addColumn<bool>("reviewing");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("reviewingAfter");
        QTest::addColumn<bool>("hidesTerminal");
        QTest::addColumn<bool>("showsHistory");
        // The rows with "hh" show that closing history goes back to where it was opened from:
        // started from the terminals it ends with review off, started from review it ends with
        // review on. A single "h" has review on beneath the history in either case.
        QTest::newRow("terminal hidden turns review on") << false << "t" << true << true << false;
        QTest::newRow("terminal shown again") << false << "tt" << true << false << false;
        QTest::newRow("review off shows the terminal") << false << "tr" << false << false << false;
        QTest::newRow("history from the terminals closes both") << false << "hh" << false << false << false;
        QTest::newRow("history from review returns to it") << true << "hh" << true << false << false;
        QTest::newRow("history over review") << true << "h" << true << false << true;
        QTest::newRow("history after review closed") << true << "rh" << true << false << true;
        QTest::newRow("history left open by review off") << false << "hrhh" << false << false << false;
    }
    void toggles() {
        QFETCH(bool, reviewing);
        QFETCH(QString, steps);
        QFETCH(bool, reviewingAfter);
        QFETCH(bool, hidesTerminal);
        QFETCH(bool, showsHistory);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        // The starting point is set directly and the model is not started, so the toggles alone
        // account for the values checked below.
        ReviewState::of(*model).setIsReviewing(reviewing);
        for (const QChar step : steps) {
            if (step == QLatin1Char('r')) WindowPresentation::of(*model)->toggleReview();
            if (step == QLatin1Char('t')) WindowPresentation::of(*model)->toggleTerminal();
            if (step == QLatin1Char('h')) WindowPresentation::of(*model)->toggleHistory();
        }
        // Set at once, before the tasks the toggles started have run.
        QCOMPARE(ReviewState::of(*model).isReviewing(), reviewingAfter);
        QCOMPARE(WindowPresentation::of(*model)->hidesTerminal(), hidesTerminal);
        QCOMPARE(WindowPresentation::of(*model)->showsHistory(), showsHistory);
        settle(*model);
    }

    void compareWithTheSameScopeStillResetsTheView() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "b\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // History, round view, selection and notice are all moved away from their resting values
        // first, so that each check after compare() proves a reset. The scope is the one already
        // in use, which must not turn the call into a no-op.
        WindowPresentation::of(*model)->setShowsHistory(true);
        model->assignRoundView(RoundView::since(Round{1, QStringLiteral("t"), QStringLiteral("c"), {}, {}}));
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 0}}}});
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("old"));
        // Attached after start(), so it leaves out the first load and counts just what compare()
        // brings about.
        LoadCounter loads(*model);
        model->compare(DiffScope::uncommitted);
        // These checks come before settle(): the view is reset within the call itself, and only
        // the load follows later.
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QVERIFY(ReviewState::of(*model).roundView().isAll());
        QVERIFY(ReviewState::of(*model).selection().isEmpty());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        settle(*model);
        // Resetting the round view and comparing again must share one load, not start one each.
        QCOMPARE(loads.count, 1);
    }

    void sectionsByScopeAndView_data() {
        QTest::addColumn<bool>("unstagedToo");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("sinceRound");
        QTest::addColumn<QList<DiffPart>>("expected");
        // Read only where a review part is expected. It says which diff that part holds: the
        // unstaged one if the file has it, otherwise the staged one. With both parts and the
        // branch scope it is the unstaged diff; with a staged change alone it is the staged diff.
        QTest::addColumn<bool>("reviewHoldsUnstaged");
        QTest::newRow("both parts, uncommitted")
            << true << int(DiffScope::uncommitted) << false
            << QList<DiffPart>{DiffPart::staged, DiffPart::unstaged} << false;
        QTest::newRow("both parts, branch")
            << true << int(DiffScope::branch) << false << QList<DiffPart>{DiffPart::review} << true;
        QTest::newRow("both parts, since a round")
            << true << int(DiffScope::uncommitted) << true << QList<DiffPart>{DiffPart::review} << true;
        QTest::newRow("staged only, uncommitted")
            << false << int(DiffScope::uncommitted) << false << QList<DiffPart>{DiffPart::staged} << false;
        QTest::newRow("staged only, branch")
            << false << int(DiffScope::branch) << false << QList<DiffPart>{DiffPart::review} << false;
    }
    void sectionsByScopeAndView() {
        QFETCH(bool, unstagedToo);
        QFETCH(int, scope);
        QFETCH(bool, sinceRound);
        QFETCH(QList<DiffPart>, expected);
        QFETCH(bool, reviewHoldsUnstaged);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "staged\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        // Writing again after the add gives the file a staged and an unstaged diff; without this
        // it has the staged one alone.
        if (unstagedToo) repo.write(QStringLiteral("a.txt"), "unstaged\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const FileChanges file = changedFile(*model, QStringLiteral("a.txt"));
        // The scope goes into the record by hand, under the worktree's path, and not through
        // setScope(). The file fetched above keeps its parts, and the test is about how sections()
        // picks among them.
        ReviewRecord record = ReviewState::of(*model).record();
        record.scopes.insert(repo.path(), DiffScope(scope));
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        if (sinceRound) model->assignRoundView(RoundView::since(Round{1, QStringLiteral("t"), {}, {}, {}}));
        const QList<DiffSection> sections = ReviewState::of(*model).sections(file);
        QCOMPARE(parts(sections), expected);
        if (expected.first() == DiffPart::review)
            QCOMPARE(sections.first().diff, reviewHoldsUnstaged ? *file.unstaged : *file.staged);
        // showsReviewPart() must agree with sections(): it is true for the branch scope and for a
        // view since a round, the cases with a single review part.
        QCOMPARE(ReviewState::of(*model).showsReviewPart(), expected.first() == DiffPart::review);
        settle(*model);
    }

    void imageVersionsFollowScopeAndView() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("i.png"), "committed");
        repo.write(QStringLiteral("i.png"), "staged");
        repo.git({QStringLiteral("add"), QStringLiteral("i.png")});
        repo.write(QStringLiteral("i.png"), "worktree");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // The pair is the old version and the new one. The three contents differ, so each answer
        // tells its source: uncommitted compares the commit with the worktree, and the staged
        // scope takes its new version from the index.
        auto versions = run(model->loadImageVersions(QStringLiteral("i.png")));
        QCOMPARE(versions.first, QByteArray("committed"));
        QCOMPARE(versions.second, QByteArray("worktree"));
        run(model->setScope(DiffScope::staged));
        versions = run(model->loadImageVersions(QStringLiteral("i.png")));
        QCOMPARE(versions.second, QByteArray("staged"));
        // Only a regular file of the worktree is read.
        QVERIFY(::mkfifo(QFile::encodeName(repo.path() + QStringLiteral("/pipe.png")).constData(), 0600) ==
                0);
        // The new version has to come from the worktree again for the pipe to be reached at all.
        // Opening a pipe that nobody writes to would normally block, so a wrong answer here could
        // show as a test that hangs.
        run(model->setScope(DiffScope::uncommitted));
        QCOMPARE(run(model->loadImageVersions(QStringLiteral("pipe.png"))).second, std::nullopt);
        QCOMPARE(run(model->loadImageVersions(QStringLiteral("missing.png"))).second, std::nullopt);
        settle(*model);
    }

    void roundsAndClearingThem() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // With no rounds there is nothing to clear, so the request neither opens the review nor
        // asks for confirmation.
        model->askToClearRounds();
        QVERIFY(!ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->confirmsClearRounds());
        repo.write(QStringLiteral("a.txt"), "b\n");
        // Adds the first round for this worktree. The same request as above now opens the review
        // and asks for confirmation.
        run(model->agentFinished(repo.path()));
        QCOMPARE(ReviewState::of(*model).rounds().size(), 1);
        model->askToClearRounds();
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(WindowPresentation::of(*model)->confirmsClearRounds());
        // Asking does not open the review's round view: the arrival is still there.
        QVERIFY(ReviewState::of(*model).record().arrival(repo.path()));

        // Built by hand with a fixed date in UTC, so the summary kept in the round view can be
        // compared field by field. The hash is the real HEAD, since the model has to compare
        // against it.
        Commit commit;
        commit.hash = repo.head();
        commit.subject = QStringLiteral("commit");
        commit.date = QDateTime::fromSecsSinceEpoch(7, Qt::UTC);
        // Shown first, so that the check below proves that reviewing since a commit closes the
        // history.
        WindowPresentation::of(*model)->setShowsHistory(true);
        run(model->reviewSinceCommit(commit));
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QCOMPARE(*ReviewState::of(*model).roundView().commit(),
                 (CommitSummary{commit.shortHash(), commit.subject, commit.date}));
        // The base follows the round view: it is now the short hash of the chosen commit.
        QCOMPARE(run(model->baseRevision()), commit.shortHash());
        settle(*model);
    }

    void viewedMarks() {
        TempRepo repo;
        auto model = startedWithEditsOfAAndB(repo, watchers);
        const FileChanges a = changedFile(*model, QStringLiteral("a.txt"));
        // Unmarking in a worktree without marks still gives it a map, and saves.
        model->setViewed({a}, false);
        QVERIFY(ReviewState::of(*model).record().viewed.contains(repo.path()));
        // The save runs in the background, so the test waits for it before a fresh ReviewStore
        // reads the file from disk.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QVERIFY(ReviewStore(repo.path()).load().viewed.contains(repo.path()));

        model->setViewed({a}, true);
        QVERIFY(ReviewState::of(*model).isViewed(a));
        QVERIFY(!ReviewState::of(*model).changedSinceViewed(a));
        // A mark belongs to the content that was seen, not just to the path. After this edit a.txt
        // no longer counts as viewed, but the old mark is still known, which is what
        // changedSinceViewed() reports.
        repo.write(QStringLiteral("a.txt"), "a3\n");
        run(model->refresh());
        const FileChanges changed = changedFile(*model, QStringLiteral("a.txt"));
        QVERIFY(!ReviewState::of(*model).isViewed(changed));
        QVERIFY(ReviewState::of(*model).changedSinceViewed(changed));
        // A path that is not among the changes counts as viewed, as nothing of it is left to look
        // at.
        QVERIFY(ReviewState::of(*model).isViewedPath(QStringLiteral("gone.txt")));

        // The file may be removed only once no save is running, or that save could write it again.
        // When it exists after the empty call, the empty call must have saved it.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QFile::remove(model->store().url());
        model->setViewed({}, true);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QVERIFY(QFile::exists(model->store().url()));

        // Marking every file is one change of the record, so each view lays its rows out once.
        QSignalSpy told(&ReviewState::of(*model), &ReviewState::recordChanged);
        model->setViewed(ChangesState::of(*model).changes(), true);
        QCOMPARE(told.size(), 1);
        for (const FileChanges& file : ChangesState::of(*model).changes())
            QVERIFY(ReviewState::of(*model).isViewed(file));
        settle(*model);
    }

    // The program's end runs no event loop, so a save still on its way is finished by hand there: a
    // change made while the last save ran reaches the file.
    void aSaveOnItsWayIsFinishedAtTheEnd() {
        TempRepo repo;
        auto model = startedWithEditsOfAAndB(repo, watchers);
        // The first mark starts a save holding a.txt alone. The second comes while that save is
        // still on its way, so b.txt has to wait for another one.
        model->setViewed({changedFile(*model, QStringLiteral("a.txt"))}, true);
        model->setViewed({changedFile(*model, QStringLiteral("b.txt"))}, true);
        // Opens a new store each time, so the answer comes from the file and not from the model's
        // memory.
        const auto stored = [&] { return ReviewStore(repo.path()).load().viewed.value(repo.path()).keys(); };
        // Waits for the worker without running the event loop. The first save reaches the disk,
        // but the model does not get to start the next one, just as at the program's end.
        gitPool().waitForDone();
        QCOMPARE(stored(), QStringList{QStringLiteral("a.txt")});
        // Writes what the first save lacked, before it returns: the file is read right after it
        // with no event loop in between.
        model->finishSavingRecord();
        QCOMPARE(stored(), QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        // The event loop runs again here, and the saving flag must still clear although the save
        // was finished by hand.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        settle(*model);
    }

    // Files a, b and c; "v" marks a file viewed beforehand, "f" focuses it.
    void markViewedAndFocusNext_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("noticed");
        // With no focus the first file not viewed, a.txt, is the one marked, and the focus goes on
        // to b.txt.
        QTest::newRow("nothing viewed, nothing focused") << ""
                                                         << ""
                                                         << ""
                                                         << "b.txt" << false;
        QTest::newRow("from the focused file") << ""
                                               << "f"
                                               << ""
                                               << "c.txt" << false;
        // c.txt is marked, and the search goes on from the top, past the end of the list. It finds
        // a.txt, the only file left without a mark.
        QTest::newRow("wraps past viewed files") << ""
                                                 << "v"
                                                 << "f"
                                                 << "a.txt" << false;
        // Marking b.txt leaves no file to go to, so the focus stays where it is and the notice
        // says so.
        QTest::newRow("the last one not viewed") << "v"
                                                 << "f"
                                                 << "v"
                                                 << "b.txt" << true;
        // There is nothing to mark, so no file gets the focus and no notice appears. The empty
        // text stands for no focus.
        QTest::newRow("every file viewed") << "v"
                                           << "v"
                                           << "v"
                                           << "" << false;
    }
    void markViewedAndFocusNext() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, c);
        QFETCH(QString, focused);
        QFETCH(bool, noticed);
        TempRepo repo;
        // Not started, so no load from git replaces the changes put in by hand below.
        auto model = makeModel(repo.path(), watchers);
        const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
        const QStringList marks{a, b, c};
        QList<FileChanges> changes;
        for (const QString& name : names)
            changes.append(handMade(name, {DiffLine::Kind::added}));
        ChangesStateWriter::setChanges(ChangesState::of(*model), changes);
        for (int index = 0; index < 3; ++index) {
            if (marks.at(index) == QLatin1String("v")) model->setViewed({changes.at(index)}, true);
            if (marks.at(index) == QLatin1String("f"))
                ReviewState::of(*model).setFocusedFile(names.at(index));
        }
        model->markViewedAndFocusNext();
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(ReviewState::of(*model).focusedFile().value_or(QString()), focused);
        QCOMPARE(OperationStatus::of(*model).notice().has_value(), noticed);
        if (noticed) QCOMPARE(*OperationStatus::of(*model).notice(), QStringLiteral("Every file is viewed."));
        // A scroll target is expected only when the focus has moved to another file that is still
        // to be viewed.
        if (!focused.isEmpty() && !noticed) QCOMPARE(WindowPresentation::of(*model)->scrollTarget(), focused);
    }

    void selectionFindAndMatches() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("Needle/path.txt"), "plain\n");
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.commitFile(QStringLiteral("c.txt"), "c\n");
        // This file has the word in its path alone, b.txt has it in capitals in an unstaged
        // change, and c.txt has it in a staged one. The search must therefore look at the text of
        // both parts, ignore case and leave paths out.
        repo.write(QStringLiteral("Needle/path.txt"), "still plain\n");
        repo.write(QStringLiteral("b.txt"), "a NEEDLE here\n");
        repo.write(QStringLiteral("c.txt"), "needle\n");
        repo.git({QStringLiteral("add"), QStringLiteral("c.txt")});
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QVERIFY(ReviewState::of(*model).diffMatches().isEmpty());
        model->findInDiff();
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(WindowPresentation::of(*model)->isFindingInDiff());
        WindowPresentation::of(*model)->setDiffQuery(QStringLiteral("needle"));
        QCOMPARE(ReviewState::of(*model).diffMatches(),
                 (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
        // Going back lands on the last match. The next two steps wrap around at either end:
        // forward from c.txt to b.txt, and back from b.txt to c.txt.
        model->focusAdjacentMatch(-1);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("c.txt"));
        model->focusAdjacentMatch(1);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("b.txt"));
        model->focusAdjacentMatch(-1);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("c.txt"));
        QCOMPARE(WindowPresentation::of(*model)->scrollTarget(), QStringLiteral("c.txt"));

        // Two selected lines in a staged part are counted, yet hasSelectedLines() stays false. It
        // turns true below, where the selection lies in unstaged parts.
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("c.txt"), DiffPart::staged}, {LineRef{0, 0}, LineRef{0, 1}}}});
        QCOMPARE(ReviewState::of(*model).selectedLineCount(), 2);
        QVERIFY(!ReviewState::of(*model).hasSelectedLines());
        // A file that left the changes is skipped; the others are discarded.
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("gone.txt"), DiffPart::unstaged}, {LineRef{0, 0}}},
             {PartKey{QStringLiteral("b.txt"), DiffPart::unstaged}, {LineRef{0, 0}, LineRef{0, 1}}}});
        QVERIFY(ReviewState::of(*model).hasSelectedLines());
        run(model->discardSelectedLines());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(repo.read(QStringLiteral("b.txt")), QByteArray("b\n"));
        settle(*model);
    }

    void deletingAndUndoingResolves() {
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        const QString here = repo.path();
        ReviewRecord record;
        // Four notes of this worktree at places 0 to 3, followed by one of another worktree.
        // Counts for this worktree must leave the last one out.
        for (const char* body : {"0", "1", "2", "3"})
            record.notes.append(testNote(here, QStringLiteral("a.txt"), QString::fromLatin1(body)));
        record.notes.append(
            testNote(QStringLiteral("/elsewhere"), QStringLiteral("a.txt"), QStringLiteral("other")));
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        QCOMPARE(ReviewState::of(*model).fileNoteCount(QStringLiteral("a.txt")), 4);
        QCOMPARE(ReviewState::of(*model).worktreeNoteCount(QStringLiteral("/elsewhere")), 1);

        // Takes out "1" and "3". What remains is "0", "2" and "other", and the places 1 and 3 are
        // remembered for the undo.
        model->resolveNotes({record.notes.at(1), record.notes.at(3)});
        const ReviewNote added = testNote(here, QStringLiteral("b.txt"), QStringLiteral("new"));
        // The record changes between the resolve and its undo, so the remembered places no longer
        // fit the same neighbours.
        ReviewRecord withNew = ReviewState::of(*model).record();
        withNew.notes.prepend(added);
        // Resolved ones do not count.
        withNew.notes.append(
            testNote(here, QStringLiteral("a.txt"), QStringLiteral("done"), ReviewNote::Status::resolved));
        ReviewStateWriter::setRecord(ReviewState::of(*model), withNew);
        QCOMPARE(ReviewState::of(*model).fileNoteCount(QStringLiteral("a.txt")), 2);
        QCOMPARE(ReviewState::of(*model).worktreeNoteCount(here), 3);

        // Notes go back in order at their old places. From new, 0, 2, other, done, putting "1" at
        // place 1 gives new, 1, 0, 2, other, done; putting "3" at place 3 then gives the order
        // below.
        model->undoResolve();
        QCOMPARE(
            bodies(ReviewState::of(*model).record().notes),
            (QStringList{QStringLiteral("new"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3"),
                         QStringLiteral("2"), QStringLiteral("other"), QStringLiteral("done")}));
        QCOMPARE(ReviewState::of(*model).lastResolved(), std::nullopt);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(here).load().notes.size(), 7);
        // The undo was used up by the first call, so a second one must not touch the record or
        // announce a change.
        QSignalSpy changes(&ReviewState::of(*model), &ReviewState::recordChanged);
        model->undoResolve();
        QCOMPARE(changes.count(), 0);

        // A note back in the record already is skipped.
        model->resolveNotes(
            {ReviewState::of(*model).record().notes.at(1), ReviewState::of(*model).record().notes.at(2)});
        // "1" and "0" have just been resolved from places 1 and 2. Adding "1" back by hand makes
        // six notes; the undo then skips it and puts only "0" back at place 2, which makes seven.
        ReviewRecord readded = ReviewState::of(*model).record();
        readded.notes.append(ReviewState::of(*model).lastResolved()->notes.at(0).note);
        ReviewStateWriter::setRecord(ReviewState::of(*model), readded);
        model->undoResolve();
        QCOMPARE(ReviewState::of(*model).record().notes.size(), 7);
        QCOMPARE(ReviewState::of(*model).record().notes.at(2).body, QStringLiteral("0"));

        // The first note is in the record and goes; the second never was in it and is passed over,
        // so seven becomes six.
        model->deleteNotes({added, testNote(here, QStringLiteral("a.txt"), QStringLiteral("unknown"))});
        QCOMPARE(ReviewState::of(*model).record().notes.size(), 6);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        // Removing the file shows that deleting nothing still saves: the six notes can be read
        // again only if a new file was written.
        QFile::remove(model->store().url());
        model->deleteNotes({});
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(here).load().notes.size(), 6);
    }

    void hunkStopsAndNavigation() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), tenLines("a1", "a10"));
        repo.commitFile(QStringLiteral("b.txt"), tenLines("b1", "b10"));
        repo.commitFile(QStringLiteral("c.txt"), "c\n");
        // The top of a.txt is changed and staged, and then its end is changed in the worktree
        // alone, so it has one staged and one unstaged hunk. With two unstaged hunks in b.txt and
        // one in c.txt there are five stops, in that order.
        repo.write(QStringLiteral("a.txt"), tenLines("A1", "a10"));
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        repo.write(QStringLiteral("a.txt"), tenLines("A1", "A10"));
        repo.write(QStringLiteral("b.txt"), tenLines("B1", "B10"));
        repo.write(QStringLiteral("c.txt"), "C\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // An anchor reads path, part and index of the hunk within that part, joined by number
        // signs. The empty text means that no hunk has the focus.
        const auto focused = [&model] {
            return ReviewState::of(*model).focusedHunk() ? ReviewState::of(*model).focusedHunk()->anchor()
                                                         : QString();
        };

        model->focusAdjacentHunk(1);
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(focused(), QStringLiteral("a.txt#staged#0"));
        QCOMPARE(ReviewState::of(*model).hunkTarget(), ReviewState::of(*model).focusedHunk());
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("a.txt"));
        model->focusAdjacentHunk(1);
        QCOMPARE(focused(), QStringLiteral("a.txt#unstaged#0"));
        model->focusAdjacentHunk(-5);
        QCOMPARE(focused(), QStringLiteral("a.txt#staged#0")); // clamped

        // Moving by file drops the focused hunk, since it belonged to the file that was left.
        model->focusAdjacentFile(1);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("b.txt"));
        QCOMPARE(ReviewState::of(*model).focusedHunk(), std::nullopt);
        // With a file focused but no hunk, the step goes to that file's first hunk, even when
        // going back.
        model->focusAdjacentHunk(-1);
        QCOMPARE(focused(), QStringLiteral("b.txt#unstaged#0"));
        // Three steps with only two stops ahead, the second hunk of b.txt and then c.txt; the
        // third must stay put and not wrap around.
        model->focusAdjacentHunk(1);
        model->focusAdjacentHunk(1);
        model->focusAdjacentHunk(1);
        QCOMPARE(focused(), QStringLiteral("c.txt#unstaged#0")); // the last stop holds

        // Viewed, collapsed and generated files have no stops; the focused one's mark sends us back.
        model->setViewed({changedFile(*model, QStringLiteral("c.txt"))}, true);
        WindowPresentation::of(*model)->setCollapsedFiles({QStringLiteral("a.txt")});
        // The focus sits on c.txt, which has just stopped being a stop. Going back from there must
        // find the nearest stop before it, the second hunk of b.txt, and not start over.
        model->focusAdjacentHunk(-1);
        QCOMPARE(focused(), QStringLiteral("b.txt#unstaged#1"));
        // With b.txt generated as well, no file has a stop left. A step must then do nothing, not
        // even open the review.
        ChangesStateWriter::setGeneratedFiles(ChangesState::of(*model), {QStringLiteral("b.txt")});
        ReviewState::of(*model).setIsReviewing(false);
        ReviewState::of(*model).setFocusedHunk(std::nullopt);
        model->focusAdjacentHunk(1);
        QVERIFY(!ReviewState::of(*model).isReviewing());
        QCOMPARE(ReviewState::of(*model).focusedHunk(), std::nullopt);
        settle(*model);
    }

    void stagingAndNotingTheFocusedHunk() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "b\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        ReviewState::of(*model).setFocusedHunk(HunkStop{QStringLiteral("a.txt"), DiffPart::staged, 0});
        // Staging is refused while the diff ignores whitespace, and also in the branch scope,
        // where the file is shown as a review part and not as a staged one. The focused hunk
        // outlives both refusals, as the note below is placed on it.
        model->setIgnoresWhitespace(true);
        QVERIFY(!run(model->stageFocusedHunk()));
        model->setIgnoresWhitespace(false);
        run(model->setScope(DiffScope::branch));
        QVERIFY(!run(model->stageFocusedHunk()));
        run(model->setScope(DiffScope::uncommitted));

        // The staged hunk removes "a" and adds "b". The note goes on the first changed line, which
        // is the removed one, hence the old side and its text.
        QVERIFY(model->addNoteOnFocusedHunk());
        QCOMPARE(ReviewState::of(*model).draftNote()->side, ReviewNote::Side::old);
        QCOMPARE(ReviewState::of(*model).draftNote()->lineText, QStringLiteral("a"));
        // On a staged hunk the call works the other way round and unstages it. The change moves to
        // the unstaged part, and the focus is cleared because its hunk is gone.
        QVERIFY(run(model->stageFocusedHunk()));
        QCOMPARE(ReviewState::of(*model).focusedHunk(), std::nullopt);
        QVERIFY(!changedFile(*model, QStringLiteral("a.txt")).staged);
        QVERIFY(changedFile(*model, QStringLiteral("a.txt")).unstaged);

        // A hunk of context alone has no changed line for a note to stand on.
        ChangesStateWriter::setChanges(ChangesState::of(*model),
                                       {handMade(QStringLiteral("ctx.txt"), {DiffLine::Kind::context})});
        ReviewState::of(*model).setFocusedHunk(HunkStop{QStringLiteral("ctx.txt"), DiffPart::unstaged, 0});
        QVERIFY(!model->addNoteOnFocusedHunk());
        // Index 1 is past the only hunk of the file. A stop that has gone stale like this must be
        // turned down, not looked up.
        ReviewState::of(*model).setFocusedHunk(HunkStop{QStringLiteral("ctx.txt"), DiffPart::unstaged, 1});
        QVERIFY(!model->addNoteOnFocusedHunk());
        settle(*model);
    }

    void openNotesInTurn() {
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        // Without open notes the step leaves the focus and the review as they are.
        model->focusAdjacentNote(1);
        QCOMPARE(ReviewState::of(*model).focusedNote(), std::nullopt);
        QVERIFY(!ReviewState::of(*model).isReviewing());
        ReviewRecord record;
        record.notes = {testNote(repo.path(), QStringLiteral("a.txt"), QStringLiteral("one")),
                        testNote(repo.path(), QStringLiteral("b.txt"), QStringLiteral("two"))};
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        // With no note focused, going back starts at the last one. The file and the scroll
        // position follow the focused note.
        model->focusAdjacentNote(-1);
        QCOMPARE(ReviewState::of(*model).focusedNote(), record.notes.at(1).id);
        QCOMPARE(WindowPresentation::of(*model)->scrollTarget(), QStringLiteral("b.txt"));
        model->focusAdjacentNote(-1);
        QCOMPARE(ReviewState::of(*model).focusedNote(), record.notes.at(0).id);
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("a.txt"));
        QVERIFY(ReviewState::of(*model).isReviewing());
    }

    void openingTheFocusedFileInTheEditor_data() {
        QTest::addColumn<int>("status"); // -1: no such command
        QTest::addColumn<QString>("notice");
        QTest::newRow("opens") << 0 << QString();
        QTest::newRow("missing")
            << -1
            << QStringLiteral(
                   "code was not found on your login shell's PATH, so the file opened in its default app. "
                   "Install its command line tool, or pick another editor in Settings.");
        QTest::newRow("fails") << 1
                               << QStringLiteral(
                                      "code could not open the file, so it opened in its default app.");
    }
    void openingTheFocusedFileInTheEditor() {
        QFETCH(int, status);
        QFETCH(QString, notice);
        const QString recorded = tools.filePath(QStringLiteral("argv"));
        // Rows share the tools directory, so what an earlier row left is removed first. An old
        // script would let the row for the missing command find one, and old arguments could pass
        // for new ones.
        QFile::remove(recorded);
        QFile::remove(tools.filePath(QStringLiteral("bin/code")));
        // Puts a shell script named code on the path. It writes its arguments to the record file,
        // one to a line, and exits with the row's status. At -1 no script is written, so the
        // command cannot be found.
        if (status >= 0)
            writeScript(tools.filePath(QStringLiteral("bin")), QStringLiteral("code"),
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + recorded.toUtf8() + "'\nexit " +
                            QByteArray::number(status) + "\n");
        Preferences::shared().setExternalEditor(ExternalEditor::vscode);
        QList<QUrl> opened;
        // Collects the addresses the default app would have been asked to open, so that the test
        // opens nothing on the desktop.
        Workspace::useOpener([&opened](const QUrl& url) { opened << url; });
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        // The added line is the third of the hunk, which starts at 40. The editor must be sent to
        // 42, the first changed line, and not to the top of the hunk.
        ChangesStateWriter::setChanges(
            ChangesState::of(*model),
            {handMade(QStringLiteral("a.txt"),
                      {DiffLine::Kind::context, DiffLine::Kind::context, DiffLine::Kind::added})});
        ReviewState::of(*model).setFocusedFile(QStringLiteral("a.txt"));
        model->openFocusedFileInEditor();
        const QString file = repo.path() + QStringLiteral("/a.txt");
        if (status == 0) {
            // Gives an empty text while the file does not exist yet, so the comparison below keeps
            // trying until the script has run.
            const auto arguments = [&recorded] {
                QFile record(recorded);
                return record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
            };
            QTRY_COMPARE_WITH_TIMEOUT(arguments(),
                                      QStringLiteral("--goto\n") + file + QStringLiteral(":42\n"), 20000);
            QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        } else {
            // The editor is tried first, and its failure comes back later as a notice. Once that
            // is there, the default app must have been asked for the file exactly once.
            QTRY_COMPARE_WITH_TIMEOUT(OperationStatus::of(*model).notice().value_or(QString()), notice,
                                      20000);
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        }
        // The opener refers to a local list of this test, so it is taken away before that list
        // goes out of scope.
        Workspace::useOpener({});
    }
};

CORVASK_TEST_MAIN(RepositoryModelReviewTest)
#include "test_repository_model_review.moc"
