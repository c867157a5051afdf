/*
 * Runs the repository model's commit, amend, push, undo and stash operations against real
 * temporary git repositories, then checks both what git holds and what the model shows. A test
 * prepares the repository with git commands, builds a model on it with makeModel, runs start(),
 * and only then drives operations through run. Results are read from the state objects reached
 * from the model: OperationStatus for notices, errors and the running operation, ReviewState for
 * the message box, scope and notes, and ChangesState, BranchState and HistoryState for what was
 * read from the repository. The last step of every test is settle.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/review_state_writer.h"

#include "kit/review/review_note.h"
#include "kit/review/review_record.h"

#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

class RepositoryModelCommitTest : public QObject {
    Q_OBJECT

  private:
    // Shared by the tests of this class, since each makeModel call gets it. The models are locals
    // of the test bodies, so this member outlives them.
    RecordingWatchers watchers;

  private Q_SLOTS:
    void commitsTheTrimmedMessage_data() {
        QTest::addColumn<bool>("detached");
        QTest::addColumn<QString>("notice");
        // The notice names the checked-out branch, or HEAD when no branch is checked out.
        QTest::newRow("on a branch") << false << QStringLiteral("Committed to main.");
        QTest::newRow("detached") << true << QStringLiteral("Committed to HEAD.");
    }
    void commitsTheTrimmedMessage() {
        QFETCH(bool, detached);
        QFETCH(QString, notice);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Has to come before makeModel and start(), so that the model finds the detached HEAD when
        // it first reads the repository.
        if (detached)
            repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        repo.write(QStringLiteral("a.txt"), "b\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        // A change is already staged, so the blank message is the only thing that can hold the
        // commit back. Whitespace and newlines alone count as no message.
        ReviewState::of(*model).setCommitMessage(QStringLiteral(" \n \n"));
        // Created after start(), so that signals sent while the model loads are not counted. A
        // count of 0 then means that neither refused call announced an operation, not even
        // briefly.
        QSignalSpy operations(&OperationStatus::of(*model), &OperationStatus::operationChanged);
        QVERIFY(!run(model->commit()));
        run(model->commitAndPush());
        QCOMPARE(operations.count(), 0);

        ReviewState::of(*model).setCommitMessage(QStringLiteral("  Subject\n\nBody line\n"));
        QVERIFY(run(model->commit()));
        QCOMPARE(OperationStatus::of(*model).notice(), notice);
        QCOMPARE(ReviewState::of(*model).commitMessage(), QString());
        // Both ends are trimmed but the blank line inside stays: "  Subject\n\nBody line\n" is
        // stored as "Subject\n\nBody line\n". The log command ends its output with one more
        // newline, hence the two at the end here.
        QCOMPARE(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}),
                 QStringLiteral("Subject\n\nBody line\n\n"));
        QVERIFY(!ChangesState::of(*model).hasStagedChanges());
        settle(*model);
    }

    void amendsAndKeepsAFailedMessage() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First\n\nWith a body"));
        repo.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("Second"));
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        // Nothing staged: the text and the switch stay for another try.
        ReviewState::of(*model).setCommitMessage(QStringLiteral("Third"));
        // The files match the last commit, so git itself refuses. Unlike the blank message above,
        // this attempt does reach git and leaves an error to show.
        QVERIFY(!run(model->commit()));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Commit failed")));
        QCOMPARE(ReviewState::of(*model).commitMessage(), QStringLiteral("Third"));

        // Emptied first because loadAmendMessage only fills an empty box; with "Third" still
        // there, "Second" would not be loaded.
        ReviewState::of(*model).setCommitMessage(QString());
        ReviewState::of(*model).setAmend(true);
        run(model->loadAmendMessage());
        QCOMPARE(ReviewState::of(*model).commitMessage(), QStringLiteral("Second"));
        // One space is enough to count as the user's text here, although commit() treats the same
        // box as blank. The two checks differ: loading looks for a truly empty string, committing
        // looks at the trimmed one.
        ReviewState::of(*model).setCommitMessage(QStringLiteral(" "));
        run(model->loadAmendMessage());
        QCOMPARE(ReviewState::of(*model).commitMessage(), QStringLiteral(" "));

        // Never pushed while amending.
        ReviewState::of(*model).setCommitMessage(QStringLiteral("Second, again"));
        QSignalSpy operations(&OperationStatus::of(*model), &OperationStatus::operationChanged);
        run(model->commitAndPush());
        QCOMPARE(operations.count(), 0);

        QStringList labels;
        // The signal also fires when the operation is cleared, so only changes that leave an
        // operation set are recorded. The list then holds one label for each announced operation,
        // and a plain commit label in it would make the comparison fail.
        connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, this, [&labels, &model] {
            if (OperationStatus::of(*model).operation())
                labels.append(*OperationStatus::of(*model).operation());
        });
        // Still nothing is staged. The same state made the plain commit fail above, but an amend
        // may replace the message alone.
        QVERIFY(run(model->commit()));
        QCOMPARE(labels, QStringList{QStringLiteral("Amend")});
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Amended the last commit."));
        // The switch goes off after a successful amend; left on, the next commit would rewrite
        // this one instead of adding to it.
        QVERIFY(!ReviewState::of(*model).amend());
        // "First" and the rewritten "Second" make 2. A commit added on top would give 3.
        QCOMPARE(repo.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")}),
                 QStringLiteral("2\n"));
        QCOMPARE(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
                 QStringLiteral("Second, again\n"));
        settle(*model);
    }

    void commitsAndPushes() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        std::shared_ptr<TempRepo> remote = repo.addBareRemote();
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        repo.write(QStringLiteral("a.txt"), "b\n");
        run(model->stageAll());
        ReviewState::of(*model).setCommitMessage(QStringLiteral("Pushed"));
        run(model->commitAndPush());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Committed and pushed main."));
        // Asked of the remote itself, so it proves that the commit arrived. The newline is added
        // because rev-parse ends its output with one, which repo.head() lacks.
        QCOMPARE(remote->git({QStringLiteral("rev-parse"), QStringLiteral("main")}), repo.head() + u'\n');
        QCOMPARE(BranchState::of(*model).tracking().upstream, QStringLiteral("origin/main"));

        // The remote is gone: the commit stays, with its notice and the push's failure.
        remote.reset();
        repo.write(QStringLiteral("a.txt"), "c\n");
        run(model->stageAll());
        ReviewState::of(*model).setCommitMessage(QStringLiteral("Kept"));
        // The commit and the push are separate steps, and a failed push does not take back the
        // commit. So the notice and the error stand side by side, and the notice is the plain
        // "Committed to main." instead of "Committed and pushed main."
        run(model->commitAndPush());
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Committed to main."));
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Push failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        QCOMPARE(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
                 QStringLiteral("Kept\n"));
        // The box follows the commit, not the push: "Kept" is already in the history, so keeping
        // the text would invite committing it twice.
        QCOMPARE(ReviewState::of(*model).commitMessage(), QString());
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        settle(*model);
    }

    void undoesTheLastCommit_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("expected");
        // The message comes back without its final newline: "Last\n\nBody\n" is committed and
        // "Last\n\nBody" is expected in the box.
        QTest::newRow("an empty box gets the message") << QString() << QStringLiteral("Last\n\nBody");
        QTest::newRow("text in the box stays") << QStringLiteral("Mine") << QStringLiteral("Mine");
    }
    void undoesTheLastCommit() {
        QFETCH(QString, box);
        QFETCH(QString, expected);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // A second commit is needed, as undoing moves the branch back to the parent. Once it is
        // undone only the first commit is left, and canUndoLastCommit turns false.
        repo.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("Last\n\nBody\n"));
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QVERIFY(HistoryState::of(*model).canUndoLastCommit());
        ReviewState::of(*model).setCommitMessage(box);

        run(model->undoLastCommit());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The last commit was taken back. Its changes are staged."));
        QCOMPARE(ReviewState::of(*model).commitMessage(), expected);
        // Only the commit goes. The change from "a" to "b" remains in the index, ready to be
        // committed again.
        QVERIFY(ChangesState::of(*model).hasStagedChanges());
        QVERIFY(!HistoryState::of(*model).canUndoLastCommit());
        settle(*model);
    }

    void popsAStashThatCollides() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "stashed\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        // The stash was made on "a" and changes the same line as this commit. The working tree is
        // clean, so git starts the merge and stops at a conflict instead of refusing up front.
        repo.commitFile(QStringLiteral("a.txt"), "committed\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // History and the staged scope are chosen so that the move to the review of uncommitted
        // changes shows as a difference afterwards.
        WindowPresentation::of(*model)->setShowsHistory(true);
        run(model->setScope(DiffScope::staged));

        run(model->popStash());
        // A collision is an outcome to work on, so it arrives as a notice and the error stays
        // empty.
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The stash collided with changes here. Resolve the conflicts, or "
                                "ask an agent. The stash stays in the list."));
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QCOMPARE(ChangesState::of(*model).conflictCount(), 1);
        // Git drops a stash only after it has been applied without conflicts, so it is still
        // counted.
        QCOMPARE(BranchState::of(*model).stashCount(), 1);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        settle(*model);
    }

    void popsAStashThatLocalChangesBlock() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "stashed\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        // Left uncommitted, unlike in the collision test. Git will not overwrite a locally changed
        // file, so the pop fails before it touches anything.
        repo.write(QStringLiteral("a.txt"), "in the way\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        run(model->setScope(DiffScope::staged));

        run(model->popStash());
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Pop stash failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
        // The scope reads uncommitted as after a collision, but no review opens, because there are
        // no conflicts to resolve.
        QVERIFY(!ReviewState::of(*model).isReviewing());
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("in the way\n"));

        // Out of the way, the pop works and says nothing.
        OperationStatus::of(*model).dismissErrorMessage();
        // Puts a.txt back to "a", the content the stash was made on, so that it now applies
        // without conflict. The old error was dismissed first; otherwise the check after the
        // second pop could not tell whose error it sees.
        repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});
        run(model->popStash());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(BranchState::of(*model).stashCount(), 0);
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("stashed\n"));
        settle(*model);
    }

    void findsTheNotesACommitSettles() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n2\n3\n");
        repo.commitFile(QStringLiteral("b.txt"), "1\n");
        repo.write(QStringLiteral("a.txt"), "1\nTWO\n3\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        repo.write(QStringLiteral("b.txt"), "ONE\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        auto note = [&repo](const QString& path, ReviewNote::Side side, qint64 line, const QString& text,
                            ReviewNote::Status status) {
            ReviewNote made =
                ReviewNote::make(repo.path(), path, side, line, text, {}, QStringLiteral("fix"));
            made.status = status;
            return made;
        };
        using Side = ReviewNote::Side;
        using Status = ReviewNote::Status;
        const ReviewNote added =
            note(QStringLiteral("a.txt"), Side::new_, 2, QStringLiteral("TWO"), Status::requested);
        // A removed line counts as well, looked up on the old side, and a note in the verifying
        // status is accepted like a requested one.
        const ReviewNote removed =
            note(QStringLiteral("a.txt"), Side::old, 2, QStringLiteral("2"), Status::verifying);
        const QList<ReviewNote> unsettled{
            note(QStringLiteral("a.txt"), Side::new_, 2, QStringLiteral("TWO"), Status::open),
            note(QStringLiteral("a.txt"), Side::old, 3, QStringLiteral("2"), Status::requested),
            note(QStringLiteral("b.txt"), Side::new_, 1, QStringLiteral("ONE"), Status::requested),
        };
        ReviewRecord record = ReviewState::of(*model).record();
        // The matches stand first and after the misses, so the expected list also shows that the
        // order of the record is kept.
        record.notes = QList<ReviewNote>{added} + unsettled + QList<ReviewNote>{removed};
        // The same note in another worktree must not be settled by a commit made here, even though
        // path, line and text agree.
        ReviewNote elsewhere = added;
        elsewhere.worktree = QStringLiteral("/elsewhere");
        record.notes.append(elsewhere);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);

        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma in the list would split it into two macro arguments.
        QCOMPARE(ReviewState::of(*model).notesInStagedChanges(), (QList<ReviewNote>{added, removed}));
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelCommitTest)
#include "test_repository_model_commit.moc"
