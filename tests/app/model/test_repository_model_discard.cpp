/*
 * Exercises discarding unstaged changes and undoing the discard, checking files on disk together
 * with the model's review record. An untracked file goes to the Trash and leaves no record, while
 * a tracked file is put back and leaves a record holding either a patch or a blob. Undo takes such
 * a record, writes the change back into the worktree named in it, and drops the record on success
 * or keeps it on failure. Each test prepares its repository before starting the model, because a
 * discard is given file changes looked up in the loaded state.
 */
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/pool_gate.h"
#include "support/review_state_writer.h"

#include "kit/git/file_diff.h"
#include "kit/git/patch_builder.h"
#include "kit/review/review_record.h"

#include <QDir>
#include <QFile>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Reads the model's loaded changes, not the disk, so the answer is as recent as the last load.
bool hasChange(const RepositoryModel& model, const QString& path) {
    return paths(ChangesState::of(model).changes()).contains(path);
}

// The shared ending of a failed undo's message, for patches and whole files alike. It must match
// the model's text exactly, including the blank line in front.
const QString explanation =
    QStringLiteral("\n\nThe file changed since the discard, so the change no longer fits. It is kept under "
                   "Discarded; ask an "
                   "agent to reapply it, or restore it once the file is back as it was.");

} // namespace

class RepositoryModelDiscardTest : public QObject {
    Q_OBJECT

  private:
    // Shared by the models of all the tests, whereas each test builds a repository of its own.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Both rows must end the same way: giving no lines and giving every line each mean the whole
    // file.
    void movesAWholeUntrackedFileToTheTrash_data() {
        QTest::addColumn<bool>("everyLine");
        QTest::newRow("no lines given") << false;
        QTest::newRow("every line selected") << true;
    }
    void movesAWholeUntrackedFileToTheTrash() {
        QFETCH(bool, everyLine);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("new.txt"), "one\ntwo\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const FileChanges file = changedFile(*model, QStringLiteral("new.txt"));
        // Left empty, the optional asks for the whole file. The second row names both lines of
        // new.txt instead, which must count as the whole file too.
        std::optional<QSet<LineRef>> lines;
        if (everyLine) lines = PatchBuilder::allLines(*file.unstaged);

        // The move waits for the pool, not the main thread.
        QCoro::Task<> discarding;
        {
            PoolGate gate;
            discarding = model->discard(file, lines);
            // QCoro tasks start at once and run to their first suspension, so the discard is
            // already under way; the held pool is what keeps the file in place.
            QVERIFY(repo.exists(QStringLiteral("new.txt")));
        }
        // The gate is gone by now, so the move can finish. The task is declared outside the block
        // to outlive the gate, and is moved because it cannot be copied.
        run(std::move(discarding));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Moved new.txt to the Trash."));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QVERIFY(!repo.exists(QStringLiteral("new.txt")));
        QVERIFY(!hasChange(*model, QStringLiteral("new.txt")));
        const QString trash = QDir::homePath() + QStringLiteral("/.local/share/Trash/files");
        // The wildcard allows for a changed name, which a trashed file gets when the Trash already
        // holds a new.txt.
        QVERIFY(!QDir(trash).entryList({QStringLiteral("new*.txt")}).isEmpty());
        // The Trash keeps the content, so no discard record is written and there is nothing for
        // undoDiscard to take.
        QVERIFY(ReviewState::of(*model).record().discards.isEmpty());
        QCOMPARE(ReviewState::of(*model).lastDiscard(), std::nullopt);
        settle(*model);
    }

    // A partial discard of an untracked file is refused before anything is touched: the bytes
    // stay, no reload happens and no operation is left running.
    void refusesLinesOfAnUntrackedFile() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("new.txt"), "one\ntwo\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // Counts from here on, so the load made by start is left out.
        LoadCounter loads(*model);

        // One of the two lines is chosen; choosing both would move the file to the Trash instead.
        run(model->discard(changedFile(*model, QStringLiteral("new.txt")), QSet<LineRef>{{0, 0}}));
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 QStringLiteral(
                     "new.txt is not tracked yet, so there is no earlier version to put back for single "
                     "lines. Discard the whole file, or edit it."));
        QCOMPARE(repo.read(QStringLiteral("new.txt")), QByteArray("one\ntwo\n"));
        QCOMPARE(loads.count, 0);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        settle(*model);
    }

    // Read as a git pathspec, a[1].txt is a pattern that matches a1.txt, so a name passed on
    // unescaped could reach the wrong file. a1.txt therefore has a change of its own, which must
    // survive both the discard and the undo.
    void discardsSelectedLinesAndUndoesThem() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a[1].txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
        repo.commitFile(QStringLiteral("a1.txt"), "1\n2\n3\n");
        repo.write(QStringLiteral("a[1].txt"), "ONE\n2\n3\n4\n5\n6\n7\n8\nNINE\n");
        repo.write(QStringLiteral("a1.txt"), "1\nTWO\n3\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const FileChanges file = changedFile(*model, QStringLiteral("a[1].txt"));
        QCOMPARE(file.unstaged->hunks.size(), 2);
        // "6", "7", "8", "-9", "+NINE"
        model->selectLine(LineRef{1, 3}, file.path(), DiffPart::unstaged, false, *file.unstaged);
        // Hunks and lines count from zero, so {1, 3} is -9 and {1, 4} is +NINE. Both are needed:
        // the first alone would bring back 9 beside NINE, the second alone would remove NINE
        // without bringing back 9.
        model->selectLine(LineRef{1, 4}, file.path(), DiffPart::unstaged, false, *file.unstaged);
        const QSet<LineRef> lastHunk =
            ReviewState::of(*model).selection().value(PartKey{file.path(), DiffPart::unstaged});

        run(model->discard(file, lastHunk));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        // The last line is 9 again, while ONE stays because its hunk was not selected.
        QCOMPARE(repo.read(QStringLiteral("a[1].txt")), QByteArray("ONE\n2\n3\n4\n5\n6\n7\n8\n9\n"));
        QCOMPARE(repo.read(QStringLiteral("a1.txt")), QByteArray("1\nTWO\n3\n"));
        // The discarded lines no longer exist in the diff, so their selection must go as well.
        QVERIFY(!ReviewState::of(*model).selection().contains(PartKey{file.path(), DiffPart::unstaged}));
        QCOMPARE(ReviewState::of(*model).record().discards.size(), 1);
        const DiscardRecord record = ReviewState::of(*model).record().discards.first();
        QCOMPARE(ReviewState::of(*model).lastDiscard(), record);
        QCOMPARE(record.path, QStringLiteral("a[1].txt"));
        QCOMPARE(record.worktree, repo.path());
        QVERIFY(record.patch.contains(QStringLiteral("+NINE")));
        // ONE belongs to the hunk that was kept. NINE does not contain those letters in a row, so
        // the check is not misled by it.
        QVERIFY(!record.patch.contains(QStringLiteral("ONE")));
        // A discard of lines is kept as a patch alone; the blob and the whole-file flag stay
        // unset.
        QCOMPARE(record.blob, std::nullopt);
        QCOMPARE(record.wholeFile, std::nullopt);
        QCOMPARE(ReviewState::of(*model).discards(), QList<DiscardRecord>{record});

        // Undo puts NINE back in place of 9, then drops the record from the list and from
        // lastDiscard.
        run(model->undoDiscard(record));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        QCOMPARE(repo.read(QStringLiteral("a[1].txt")), QByteArray("ONE\n2\n3\n4\n5\n6\n7\n8\nNINE\n"));
        QCOMPARE(repo.read(QStringLiteral("a1.txt")), QByteArray("1\nTWO\n3\n"));
        QVERIFY(ReviewState::of(*model).record().discards.isEmpty());
        QCOMPARE(ReviewState::of(*model).lastDiscard(), std::nullopt);
        settle(*model);
    }

    // The rows are changes without text hunks, either a changed mode or binary content.
    void discardsAWholeFileWithoutLinesAndUndoesIt_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("committed");
        QTest::addColumn<bool>("committedExecutable");
        QTest::addColumn<QByteArray>("changed");
        QTest::addColumn<bool>("changedExecutable");
        // The lengths are given because the data contains zero bytes, at which a plain C string
        // would end. Zero bytes also make git treat the file as binary.
        const QByteArray binary("\x00\x01\x02zip\x00", 7);
        const QByteArray otherBinary("\x00\x03\x04zap\x00\xff", 8);
        QTest::newRow("made executable")
            << QStringLiteral("run.sh") << QByteArray("echo\n") << false << QByteArray("echo\n") << true;
        QTest::newRow("no longer executable")
            << QStringLiteral("run.sh") << QByteArray("echo\n") << true << QByteArray("echo\n") << false;
        QTest::newRow("binary") << QStringLiteral("a.bin") << binary << false << otherBinary << false;
        // As a pattern this name matches a1.bin, which the test changes as well and expects to
        // find untouched at the end.
        QTest::newRow("binary beside its look-alike")
            << QStringLiteral("a[1].bin") << binary << false << otherBinary << false;
    }
    void discardsAWholeFileWithoutLinesAndUndoesIt() {
        QFETCH(QString, path);
        QFETCH(QByteArray, committed);
        QFETCH(bool, committedExecutable);
        QFETCH(QByteArray, changed);
        QFETCH(bool, changedExecutable);
        // Sets or clears all four execute bits together and keeps the others: rw-r--r-- becomes
        // rwxr-xr-x, and clearing turns it back.
        auto setExecutable = [](const QString& file, bool executable) {
            QFile::Permissions permissions = QFile::permissions(file);
            const QFile::Permissions bits =
                QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(file, executable ? permissions | bits : permissions & ~bits));
        };
        TempRepo repo;
        repo.write(path, committed);
        // The mode has to be set before the commit, so that git records it as the state to return
        // to.
        setExecutable(repo.file(path), committedExecutable);
        repo.write(QStringLiteral("a1.bin"), changed);
        repo.write(QStringLiteral("other.txt"), "1\n");
        repo.commit();
        repo.write(QStringLiteral("other.txt"), "2\n");
        repo.write(QStringLiteral("a1.bin"), "look-alike\n");
        repo.write(path, changed);
        setExecutable(repo.file(path), changedExecutable);
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const FileChanges other = changedFile(*model, QStringLiteral("other.txt"));
        // A selection in an unrelated file, which the discard must not clear; the later check for
        // a size of 1 relies on it.
        model->selectLine(LineRef{0, 0}, other.path(), DiffPart::unstaged, false, *other.unstaged);
        const FileChanges file = changedFile(*model, path);
        // The premise of the test: the file has an unstaged change, but no hunks from which lines
        // could be picked.
        QVERIFY(file.unstaged && file.unstaged->hunks.isEmpty());

        run(model->discard(file, std::nullopt));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QVERIFY(!hasChange(*model, path));
        QCOMPARE(repo.read(path), committed);
        QCOMPARE(QFileInfo(repo.file(path)).isExecutable(), committedExecutable);
        QCOMPARE(ReviewState::of(*model).selection().size(), 1);
        QCOMPARE(ReviewState::of(*model).record().discards.size(), 1);
        const DiscardRecord record = ReviewState::of(*model).record().discards.first();
        QCOMPARE(ReviewState::of(*model).lastDiscard(), record);
        QCOMPARE(record.wholeFile, std::optional<bool>(true));
        QVERIFY(record.patch.isEmpty());
        // With no hunks to build a patch from, the record refers to the discarded content by a
        // blob.
        QVERIFY(record.blob.has_value());
        // leftBlob is the id of what the discard left on disk, here the committed content.
        QCOMPARE(record.leftBlob, repo.repository().blobID(path));

        run(model->undoDiscard(record));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(repo.read(path), changed);
        // Bytes and mode both come back, whichever of the two had changed.
        QCOMPARE(QFileInfo(repo.file(path)).isExecutable(), changedExecutable);
        QCOMPARE(repo.read(QStringLiteral("a1.bin")), QByteArray("look-alike\n"));
        QVERIFY(hasChange(*model, path));
        QVERIFY(ReviewState::of(*model).record().discards.isEmpty());
        settle(*model);
    }

    void keepsARecordThatNoLongerFits_data() {
        QTest::addColumn<bool>("wholeFile");
        QTest::newRow("lines") << false;
        QTest::newRow("whole file") << true;
    }
    // The file is edited again after the discard, so undo must fail without overwriting the later
    // edit or losing the record.
    void keepsARecordThatNoLongerFits() {
        QFETCH(bool, wholeFile);
        // The text file leads to a record with a patch, the binary one to a whole-file record.
        const QString path = wholeFile ? QStringLiteral("a.bin") : QStringLiteral("a.txt");
        TempRepo repo;
        repo.commitFile(path, wholeFile ? QByteArray("\x00old", 4) : QByteArray("1\n2\n3\n"));
        repo.write(path, wholeFile ? QByteArray("\x00new", 4) : QByteArray("1\nTWO\n3\n"));
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        run(model->discard(changedFile(*model, path), std::nullopt));
        const DiscardRecord record = *ReviewState::of(*model).lastDiscard();
        QCOMPARE(record.wholeFile.value_or(false), wholeFile);
        const QByteArray later = wholeFile ? QByteArray("\x00later", 6) : QByteArray("1\nZWEI\n3\n");
        repo.write(path, later);

        run(model->undoDiscard(record));
        const QString error = OperationStatus::of(*model).errorMessage().value_or(QString());
        QVERIFY2(error.startsWith(QStringLiteral("Undo discard failed")), qPrintable(error));
        QVERIFY(error.endsWith(explanation));
        // Only the whole-file message is compared in full; for lines, the reason in the middle is
        // left open.
        if (wholeFile)
            QCOMPARE(error, QStringLiteral("Undo discard failed: The file changed after it was discarded.") +
                                explanation);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        QCOMPARE(repo.read(path), later);
        QCOMPARE(ReviewState::of(*model).record().discards, QList<DiscardRecord>{record});
        QCOMPARE(ReviewState::of(*model).lastDiscard(), record);
        settle(*model);
    }

    // The change is staged, so nothing unstaged is there to discard. The call still reloads once,
    // unlike the refusal for an untracked file, but it reports and records nothing and leaves the
    // staged text on disk.
    void recordsNothingWhenNothingIsDiscarded() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n");
        repo.write(QStringLiteral("a.txt"), "2\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        LoadCounter loads(*model);

        run(model->discard(changedFile(*model, QStringLiteral("a.txt")), std::nullopt));
        QCOMPARE(loads.count, 1);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QVERIFY(ReviewState::of(*model).record().discards.isEmpty());
        QCOMPARE(ReviewState::of(*model).lastDiscard(), std::nullopt);
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("2\n"));
        settle(*model);
    }

    // A record carries its worktree, and undo follows that path instead of the current selection.
    void undoesARecordInItsOwnWorktree() {
        Linked linked;
        linked.repo.commitFile(QStringLiteral("b.txt"), "1\n2\n");
        linked.repo.write(QStringLiteral("b.txt"), "1\nTWO\n");
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        run(model->discard(changedFile(*model, QStringLiteral("b.txt")), std::nullopt));
        const DiscardRecord own = *ReviewState::of(*model).lastDiscard();
        run(model->selectWorktree(linked.linked));
        // discards() lists the selected worktree's records, so the one made in the other worktree
        // does not appear.
        QVERIFY(ReviewState::of(*model).discards().isEmpty());

        run(model->undoDiscard(own));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(linked.repo.read(QStringLiteral("b.txt")), QByteArray("1\nTWO\n"));
        QVERIFY(ReviewState::of(*model).record().discards.isEmpty());
        settle(*model);
    }

    void listsAndForgetsTheWorktreesRecords() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // Sets the time explicitly, so the expected order does not depend on the clock or on how
        // quickly the records are made.
        auto dated = [](QString worktree, const QString& time) {
            DiscardRecord record =
                DiscardRecord::lineDiscard(std::move(worktree), QStringLiteral("a.txt"), {});
            record.date = QDateTime::fromString(QStringLiteral("2026-12-01T") + time + QStringLiteral(":00Z"),
                                                Qt::ISODate);
            return record;
        };
        const DiscardRecord ten = dated(repo.path(), QStringLiteral("10:00"));
        const DiscardRecord noon = dated(repo.path(), QStringLiteral("12:00"));
        const DiscardRecord elsewhere = dated(QStringLiteral("/elsewhere"), QStringLiteral("13:00"));
        const DiscardRecord eleven = dated(repo.path(), QStringLiteral("11:00"));
        ReviewRecord record = ReviewState::of(*model).record();
        // Stored out of order and with another worktree's record in between, so both sorting and
        // filtering have work to do.
        record.discards = {ten, noon, elsewhere, eleven};
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        ReviewState::of(*model).setLastDiscard(eleven);

        // Newest first: 12:00, 11:00, 10:00. The 13:00 record would lead the list if it were not
        // filtered out.
        QCOMPARE(ReviewState::of(*model).discards(), (QList<DiscardRecord>{noon, eleven, ten}));
        model->forgetDiscards();
        // The three records of this worktree go; the other worktree's record lives in the same
        // list and must stay.
        QCOMPARE(ReviewState::of(*model).record().discards, QList<DiscardRecord>{elsewhere});
        // lastDiscard is held apart from the list, and forgetDiscards leaves it as it was.
        QCOMPARE(ReviewState::of(*model).lastDiscard(), eleven);
        settle(*model);
    }
};

// As the class is declared in a .cpp, moc's output for it must be included after it.
CORVASK_TEST_MAIN(RepositoryModelDiscardTest)
#include "test_repository_model_discard.moc"
