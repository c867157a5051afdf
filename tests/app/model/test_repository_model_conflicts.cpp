/*
 * Drives the repository model against real git conflicts and checks the outcome both in the
 * model's state and on disk. Each test first builds a temporary repository whose merge or
 * cherry-pick has already stopped, then starts a model on it, so the first load meets the
 * conflicts. Operations run to completion one at a time; afterwards errors, notices and conflict
 * counts are read from the model, and file bytes and index entries from the repository. A conflict
 * counts as resolved when its path has no unmerged index entries, not when its markers are gone.
 */
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "kit/history/conflict_choice.h"
#include "kit/history/conflict_sides.h"
#include "model_fixture.h"
#include "support/isolation.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

using Kind = ConflictedFile::Kind;

// main merging topic stops with one file of every conflict kind: both changed m.txt, both added
// n.txt, main deleted d1.txt that topic changed and topic deleted d2.txt that main changed, and both
// renamed r.txt, each to a name of its own.
struct EveryKind {
    TempRepo repo;

    // The base commit must come before the switch, since git finds the conflicts by comparing both
    // branches with it. n.txt is absent from it, so the two additions have no common ancestor. The
    // five cases yield seven unmerged paths, because the double rename alone leaves r.txt,
    // r-main.txt and r-topic.txt.
    EveryKind() {
        repo.write(QStringLiteral("m.txt"), "base\n");
        repo.write(QStringLiteral("d1.txt"), "d1\n");
        repo.write(QStringLiteral("d2.txt"), "d2\n");
        repo.write(QStringLiteral("r.txt"), "one\ntwo\nthree\n");
        repo.commit(QStringLiteral("base"));
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        repo.write(QStringLiteral("m.txt"), "topic\n");
        repo.write(QStringLiteral("n.txt"), "topic n\n");
        repo.write(QStringLiteral("d1.txt"), "d1 topic\n");
        repo.remove(QStringLiteral("d2.txt"));
        // The content stays the same, so git can recognise the rename and pair it with the one on
        // main.
        repo.git({QStringLiteral("mv"), QStringLiteral("r.txt"), QStringLiteral("r-topic.txt")});
        repo.commit(QStringLiteral("topic"));
        repo.checkout(QStringLiteral("main"));
        repo.write(QStringLiteral("m.txt"), "main\n");
        repo.write(QStringLiteral("n.txt"), "main n\n");
        repo.remove(QStringLiteral("d1.txt"));
        repo.write(QStringLiteral("d2.txt"), "d2 main\n");
        repo.git({QStringLiteral("mv"), QStringLiteral("r.txt"), QStringLiteral("r-main.txt")});
        repo.commit(QStringLiteral("main"));
        merge(repo, QStringLiteral("topic"));
    }

    // git exits with an error when a merge stops on conflicts, which is the result wanted here, so
    // the GitError is swallowed.
    static void merge(const TempRepo& repo, const QString& branch) {
        try {
            repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), branch});
        } catch (const GitError&) {
        }
    }
};

// A CRLF file whose lines 2 and 8 both sides changed: two conflict hunks.
struct TwoHunks {
    TempRepo repo;

    // The merge runs on main, so main's lines become "ours" and topic's become "theirs".
    TwoHunks() {
        repo.commitFile(QStringLiteral("f.txt"), lines("b", "h"));
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("f.txt"), lines("B topic", "H topic"));
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("f.txt"), lines("B main", "H main"));
        EveryKind::merge(repo, QStringLiteral("topic"));
    }

    // Lines c to g are the same on both sides. These five lines keep the two changes apart, so git
    // writes two conflicts instead of folding them into one.
    static QByteArray lines(const QByteArray& second, const QByteArray& eighth) {
        return "a\r\n" + second + "\r\nc\r\nd\r\ne\r\nf\r\ng\r\n" + eighth + "\r\ni\r\n";
    }
};

// For a conflicted path git lists one entry per index stage, and for a merged or unknown path it
// prints nothing, so empty output means no conflict. The "--" keeps the path from being read as an
// option.
bool isUnmerged(const TempRepo& repo, const QString& path) {
    return !repo.git({QStringLiteral("ls-files"), QStringLiteral("--unmerged"), QStringLiteral("--"), path})
                .isEmpty();
}

} // namespace

// QtTest runs the private slots in turn. A slot ending in _data fills the table for the slot it is
// named after, which then runs once per row.
class RepositoryModelConflictsTest : public QObject {
    Q_OBJECT

  private:
    // Passed to every model made here and shared by the tests, because QtTest runs all slots on
    // one object.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // The file each side leaves: its content, or none when that side has no file.
    void takingASideForEachKind_data() {
        // Column names and types must match the QFETCH calls in the test, and the entries of
        // expected follow the order of its files list.
        QTest::addColumn<ConflictSide>("side");
        QTest::addColumn<QList<QByteArray>>("expected"); // m, n, d1, d2, r-main, r-topic, r; "-" for none
        QTest::newRow("ours") << ConflictSide::ours
                              << QList<QByteArray>{
                                     "main\n", "main n\n", "-", "d2 main\n", "one\ntwo\nthree\n", "-", "-"};
        QTest::newRow("theirs") << ConflictSide::theirs
                                << QList<QByteArray>{"topic\n", "topic n\n",         "d1 topic\n", "-",
                                                     "-",       "one\ntwo\nthree\n", "-"};
    }
    // Resolves the conflicts one after another through a single model. With ours, d1.txt has no
    // file, since main deleted it, and r-topic.txt goes because only topic has that name; theirs
    // mirrors this with d2.txt and r-main.txt. r.txt is absent either way.
    void takingASideForEachKind() {
        QFETCH(ConflictSide, side);
        QFETCH(QList<QByteArray>, expected);
        EveryKind fixture;
        auto model = makeModel(fixture.repo.path(), watchers);
        run(model->start());
        const QList<std::pair<QString, Kind>> files{{QStringLiteral("m.txt"), Kind::bothModified},
                                                    {QStringLiteral("n.txt"), Kind::bothAdded},
                                                    {QStringLiteral("d1.txt"), Kind::deletedByUs},
                                                    {QStringLiteral("d2.txt"), Kind::deletedByThem},
                                                    {QStringLiteral("r-main.txt"), Kind::addedByUs},
                                                    {QStringLiteral("r-topic.txt"), Kind::addedByThem},
                                                    {QStringLiteral("r.txt"), Kind::bothDeleted}};
        QCOMPARE(ChangesState::of(*model).conflictCount(), files.size());

        // Attached after the start, so it can only collect what the operations below show.
        OperationLabels labels(*model);
        for (qsizetype i = 0; i < files.size(); ++i) {
            const auto& [path, kind] = files.at(i);
            // Looked up afresh in each round: taking a side for one path must leave the kind of
            // the later paths unchanged.
            QCOMPARE(changedFile(*model, path).conflict->kind, kind);
            run(model->takeConflictSide(side, path, kind));
            QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
            // The index is checked as well as the file, since a file can hold the right bytes and
            // still be unmerged.
            QVERIFY2(!isUnmerged(fixture.repo, path), qPrintable(path));
            if (expected.at(i) == "-")
                QVERIFY2(!fixture.repo.exists(path), qPrintable(path));
            else
                QCOMPARE(fixture.repo.read(path), expected.at(i));
            // The notice waits for the last conflict.
            if (i + 1 < files.size()) QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        }
        // Seven calls give seven equal labels, and nothing else may show one.
        QCOMPARE(labels.shown, QStringList(files.size(), QStringLiteral("Resolve conflict")));
        QCOMPARE(ChangesState::of(*model).conflictCount(), 0);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("All conflicts are resolved. Commit to finish the merge."));
        settle(*model);
    }

    // markResolved accepts the file as edited by hand; restoreConflict reverses that, bringing
    // back both the unmerged index entries and the text with markers.
    void markingResolvedAndRestoring() {
        EveryKind fixture;
        auto model = makeModel(fixture.repo.path(), watchers);
        run(model->start());
        // The hand edit has no markers, so the ones found below can only come from the restore.
        fixture.repo.write(QStringLiteral("m.txt"), "both\n");
        run(model->markResolved(QStringLiteral("m.txt")));
        QVERIFY(!isUnmerged(fixture.repo, QStringLiteral("m.txt")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt); // others are still in conflict

        // The markers come back, and the file is unmerged again.
        run(model->restoreConflict(QStringLiteral("m.txt")));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QVERIFY(isUnmerged(fixture.repo, QStringLiteral("m.txt")));
        QVERIFY(fixture.repo.read(QStringLiteral("m.txt")).startsWith("<<<<<<< "));
        // The model's parsed text is refreshed too. m.txt has a single line, which both sides
        // changed, hence one hunk.
        QCOMPARE(HistoryState::of(*model).conflictTexts().value(QStringLiteral("m.txt")).hunks().size(), 1);

        // A path git does not know fails under its label, with no notice.
        run(model->markResolved(QStringLiteral("missing.txt")));
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Mark resolved failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        // A failed operation must end as well, or the model would still look busy.
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        settle(*model);
    }

    // a.txt is the only conflict, so a single markResolved brings the closing notice, and its text
    // names the cherry-pick instead of a merge.
    void resolvingTheLastConflictByHandDuringACherryPick() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        const QString picked = repo.commitFile(QStringLiteral("a.txt"), "topic\n");
        repo.checkout(QStringLiteral("main"));
        // Main changes the same line as topic; without this commit the pick would go through
        // without a conflict.
        repo.commitFile(QStringLiteral("a.txt"), "main\n");
        try {
            repo.git({QStringLiteral("cherry-pick"), picked});
        } catch (const GitError&) {
        }
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        repo.write(QStringLiteral("a.txt"), "both\n");
        run(model->markResolved(QStringLiteral("a.txt")));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("All conflicts are resolved. Commit to finish the cherry-pick."));
        settle(*model);
    }

    // saveMergedText replaces one hunk in the file on disk and leaves the path unmerged in the
    // index. The hunk number counts the conflicts still in the text, so once the first is settled
    // the former hunk 1 is addressed as hunk 0.
    void choosingHunksWritesTheFileUnstaged() {
        TwoHunks fixture;
        auto model = makeModel(fixture.repo.path(), watchers);
        run(model->start());
        const QString path = QStringLiteral("f.txt");
        QCOMPARE(HistoryState::of(*model).conflictTexts().value(path).hunks().size(), 2);

        // The first hunk goes; the second keeps its markers; CRLF lines stay CRLF.
        run(model->saveMergedText(0, path, ConflictChoice::oursThenTheirs));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        const QByteArray once = fixture.repo.read(path);
        QVERIFY2(once.startsWith("a\r\nB main\r\nB topic\r\nc\r\n"), once.constData());
        // One marker left means that hunk 0 was replaced and the other kept. oursThenTheirs has
        // put B main before B topic.
        QCOMPARE(once.count("<<<<<<< "), 1);
        QVERIFY(once.contains("H main\r\n") && once.contains("H topic\r\n"));
        QVERIFY(isUnmerged(fixture.repo, path));
        QCOMPARE(HistoryState::of(*model).conflictTexts().value(path).hunks().size(), 1);

        run(model->saveMergedText(0, path, ConflictChoice::theirs));
        QCOMPARE(fixture.repo.read(path), QByteArray("a\r\nB main\r\nB topic\r\nc\r\nd\r\ne\r\nf\r\ng\r\nH "
                                                     "topic\r\ni\r\n"));
        // No markers are left, yet the path is still unmerged and counted, and no closing notice
        // appears: marking it resolved is a separate step.
        QVERIFY(isUnmerged(fixture.repo, path));
        QCOMPARE(ChangesState::of(*model).conflictCount(), 1);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        settle(*model);
    }

    // A choice refers to the text the model loaded, so a file that differs by now must be left as
    // it is. The user gets a notice, not an error.
    void aFileChangedSinceItWasShownIsNotWritten() {
        TwoHunks fixture;
        auto model = makeModel(fixture.repo.path(), watchers);
        run(model->start());
        const QString path = QStringLiteral("f.txt");
        OperationLabels labels(*model);

        // An agent rewrote the file after the load.
        fixture.repo.write(path, "agent's own\n");
        // Hunk 1 exists in the loaded text, so the refusal comes from the changed content and not
        // from a number out of range.
        run(model->saveMergedText(1, path, ConflictChoice::ours));
        QCOMPARE(fixture.repo.read(path), QByteArray("agent's own\n"));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("f.txt changed after its conflicts were shown. Look at it again."));
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);

        // A path the load did not parse: nothing at all.
        OperationStatus::of(*model).dismissNotice();
        // The old notice and labels are cleared so that the checks below see only what the next
        // call does.
        labels.shown.clear();
        run(model->saveMergedText(0, QStringLiteral("other.txt"), ConflictChoice::ours));
        QVERIFY(labels.shown.isEmpty());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QVERIFY(!fixture.repo.exists(QStringLiteral("other.txt")));
        settle(*model);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so moc's output for it has to be included
// here, after the class.
CORVASK_TEST_MAIN(RepositoryModelConflictsTest)
#include "test_repository_model_conflicts.moc"
