/*
 * Exercises the review-note side of the repository model: starting a draft from a diff line,
 * saving and editing it, resolving notes, and sorting them into groups. The tests call the model,
 * then read the outcome back through ReviewState and, where saving matters, through a second
 * ReviewStore on the same path. Saves finish later than the calls that cause them, so a test waits
 * for isSavingRecord to turn false before it reads the disk. Two data-driven tests take their rows
 * from a slot with the suffix _data.
 */
#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "support/changes_state_writer.h"
#include "support/isolation.h"
#include "support/review_state_writer.h"
#include "support/worktree_state_writer.h"

#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/review/note_groups.h"
#include "kit/review/review_record.h"

#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A removed line carries only an old number, an added line only a new one, and a context line
// both. The expected side and number of a draft rest on this.
DiffLine line(DiffLine::Kind kind, const QString& text, std::optional<int> oldNumber,
              std::optional<int> newNumber) {
    return DiffLine{text, oldNumber, newNumber, kind, false};
}

// One hunk of ten lines: context 1-3, removed old 4-7, added new 4-5, context to the end.
FileDiff tenLineDiff() {
    using Kind = DiffLine::Kind;
    DiffHunk hunk;
    hunk.oldStart = 1;
    hunk.newStart = 1;
    // Four lines go and two arrive, so the last context line is old 8 but new 8 - 4 + 2 = 6.
    hunk.lines = {
        line(Kind::context, QStringLiteral("c1"), 1, 1),  line(Kind::context, QStringLiteral("c2"), 2, 2),
        line(Kind::context, QStringLiteral("c3"), 3, 3),  line(Kind::removed, QStringLiteral("r4"), 4, {}),
        line(Kind::removed, QStringLiteral("r5"), 5, {}), line(Kind::removed, QStringLiteral("r6"), 6, {}),
        line(Kind::removed, QStringLiteral("r7"), 7, {}), line(Kind::added, QStringLiteral("a4"), {}, 4),
        line(Kind::added, QStringLiteral("a5"), {}, 5),   line(Kind::context, QStringLiteral("c8"), 8, 6)};
    DiffHunk single;
    single.oldStart = 20;
    single.newStart = 18;
    single.lines = {line(Kind::added, QStringLiteral("only"), {}, 9)};
    FileDiff diff;
    diff.oldPath = QStringLiteral("old.txt");
    diff.newPath = QStringLiteral("new.txt");
    diff.hunks = {hunk, single};
    return diff;
}

} // namespace

// Qt Test runs the private slots in order of declaration, with initTestCase first. The slots share
// one repository, and notes saved there outlive the model that wrote them, so a test that saves
// must empty the store before it ends.
class RepositoryModelNotesTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;
    TempRepo repo;

  private Q_SLOTS:
    void initTestCase() { repo.commitFile(QStringLiteral("a.txt"), "a\n"); }

    void beginningADraft_data() {
        QTest::addColumn<int>("hunk");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("oldSide");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("excerpt");
        // The excerpt spans up to three lines on either side of the chosen one and stops at the
        // hunk's edges. Index 6 gives indexes 3 to 9, seven lines; index 8 gives 5 to 9, only
        // five, because the hunk ends there.
        QTest::newRow("removed line at old 7")
            << 0 << 6 << true << true << qint64(7) << QStringLiteral("-r4\n-r5\n-r6\n-r7\n+a4\n+a5\n c8");
        QTest::newRow("added line at new 5")
            << 0 << 8 << true << false << qint64(5) << QStringLiteral("-r6\n-r7\n+a4\n+a5\n c8");
        QTest::newRow("first line of a hunk")
            << 0 << 0 << true << false << qint64(1) << QStringLiteral(" c1\n c2\n c3\n-r4");
        QTest::newRow("middle of ten lines")
            << 0 << 4 << true << true << qint64(5) << QStringLiteral(" c2\n c3\n-r4\n-r5\n-r6\n-r7\n+a4");
        QTest::newRow("one-line hunk") << 1 << 0 << true << false << qint64(9) << QStringLiteral("+only");
        // Each of the last three rows breaks one bound: hunk too large, line too large, line below
        // zero. No draft may start, so their other expected values are never compared.
        QTest::newRow("hunk outside the diff") << 2 << 0 << false << false << qint64(0) << QString();
        QTest::newRow("line outside the hunk") << 1 << 1 << false << false << qint64(0) << QString();
        QTest::newRow("negative line") << 0 << -1 << false << false << qint64(0) << QString();
    }
    void beginningADraft() {
        QFETCH(int, hunk);
        QFETCH(int, line);
        QFETCH(bool, starts);
        QFETCH(bool, oldSide);
        QFETCH(qint64, number);
        QFETCH(QString, excerpt);
        auto model = makeModel(repo.path(), watchers);
        model->beginNote(tenLineDiff(), hunk, line);
        QCOMPARE(ReviewState::of(*model).draftNote().has_value(), starts);
        // Without a draft the optional is empty, and dereferencing it below would be undefined.
        if (!starts) return;
        const RepositoryModel::DraftNote& draft = *ReviewState::of(*model).draftNote();
        // The draft is filed under the new path even when its side is old.
        QCOMPARE(draft.path, QStringLiteral("new.txt"));
        QCOMPARE(draft.side, oldSide ? ReviewNote::Side::old : ReviewNote::Side::new_);
        QCOMPARE(draft.line, number);
        // The line's text has no marker, whereas excerpt lines start with "-", "+" or a space.
        QCOMPARE(draft.lineText, tenLineDiff().hunks.at(hunk).lines.at(line).text);
        QCOMPARE(draft.excerpt, excerpt);
        QVERIFY(draft.body.isEmpty());
    }

    void savingEditingAndStatuses_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("saved");
        QTest::newRow("only white space") << QStringLiteral("  \n\t \n") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("kept as typed") << QStringLiteral("  fix this \n") << true;
    }
    void savingEditingAndStatuses() {
        QFETCH(QString, body);
        QFETCH(bool, saved);
        auto model = makeModel(repo.path(), watchers);
        // Index 6 of the first hunk is the removed line at old 7, hence the side and line number
        // checked further down.
        model->beginNote(tenLineDiff(), 0, 6);
        RepositoryModel::DraftNote draft = *ReviewState::of(*model).draftNote();
        draft.body = body;
        ReviewState::of(*model).setDraftNote(draft);
        model->saveDraftNote();
        // Saving ends the draft in every row, even when a blank body means that no note is kept.
        QCOMPARE(ReviewState::of(*model).draftNote(), std::nullopt);
        QCOMPARE(ReviewState::of(*model).record().notes.size(), saved ? 1 : 0);
        // The record in memory changes at once, but the file follows later; loading before this
        // wait could read the old content.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(repo.path()).load().notes.size(), saved ? 1 : 0);
        if (!saved) return;
        const ReviewNote stored = ReviewState::of(*model).record().notes.first();
        // White space counts only when deciding whether the body is blank. What is stored keeps
        // its outer spaces and newline.
        QCOMPARE(stored.body, body);
        QCOMPARE(stored.worktree, repo.path());
        QCOMPARE(stored.side, ReviewNote::Side::old);
        QCOMPARE(stored.line, 7);
        QCOMPARE(stored.excerpt, draft.excerpt);
        QCOMPARE(stored.status, ReviewNote::Status::open);
        QCOMPARE(stored.updatedAt, stored.createdAt);

        // An existing note may be edited down to an empty body and stays in the record, unlike a
        // blank draft.
        model->editNote(stored.id, QString());
        QCOMPARE(ReviewState::of(*model).record().notes.first().body, QString());
        // Both times can fall on the same clock tick, so equality has to pass.
        QVERIFY(ReviewState::of(*model).record().notes.first().updatedAt >= stored.updatedAt);
        model->setNoteStatus(stored.id, ReviewNote::Status::verifying);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(repo.path()).load().notes.first().status, ReviewNote::Status::verifying);
        // The spy is created after the real edits, so it counts only signals from the two unknown
        // ids that follow.
        QSignalSpy changes(&ReviewState::of(*model), &ReviewState::recordChanged);
        model->editNote(QUuid::createUuid(), QStringLiteral("nobody"));
        model->setNoteStatus(QUuid::createUuid(), ReviewNote::Status::open);
        QCOMPARE(changes.count(), 0);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        model->store().save({}); // the next row starts without notes
    }

    void resolvingTakesNotesOutInOrder() {
        auto model = makeModel(repo.path(), watchers);
        ReviewRecord record;
        // Note 4 alone is verifying, so the test can tell that resolving hands back a note with
        // its earlier status.
        for (int index = 0; index < 6; ++index)
            record.notes.append(
                testNote(repo.path(), QStringLiteral("a.txt"), QString::number(index),
                         index == 4 ? ReviewNote::Status::verifying : ReviewNote::Status::open));
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        const QList<ReviewNote> all = record.notes;

        // The notes are passed in reverse, yet come back in record order. Their indexes are the
        // positions before anything was removed: note 4 reports 4, although it would sit at 3 once
        // note 1 had gone.
        model->resolveNotes({all.at(4), all.at(1)});
        QCOMPARE(bodies(ReviewState::of(*model).record().notes),
                 (QStringList{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("5")}));
        const ResolvedNotes resolved = *ReviewState::of(*model).lastResolved();
        QCOMPARE(resolved.notes.size(), 2);
        QCOMPARE(resolved.notes.at(0).index, 1);
        QCOMPARE(resolved.notes.at(0).note, all.at(1));
        QCOMPARE(resolved.notes.at(1).index, 4);
        QCOMPARE(resolved.notes.at(1).note.status, ReviewNote::Status::verifying);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(repo.path()).load().notes.size(), 4);

        // Notes the record no longer holds change nothing and save nothing.
        QSignalSpy changes(&ReviewState::of(*model), &ReviewState::recordChanged);
        // One note was already taken out above and the other was never in the record. The earlier
        // result must survive such a call.
        model->resolveNotes(
            {all.at(1), testNote(repo.path(), QStringLiteral("a.txt"), QStringLiteral("new"))});
        QCOMPARE(changes.count(), 0);
        QCOMPARE(ReviewState::of(*model).lastResolved(), resolved);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        model->store().save({});
    }

    void queriesAndGroups() {
        TempRepo changed;
        changed.commitFile(QStringLiteral("a.txt"), "a\n");
        // The uncommitted edit puts a.txt among the changes that start reads, while gone.txt is
        // not among them. That difference decides which note is outdated.
        changed.write(QStringLiteral("a.txt"), "b\n");
        auto model = makeModel(changed.path(), watchers);
        run(model->start());
        const QString here = changed.path();
        ReviewRecord record = ReviewState::of(*model).record();
        record.notes = {
            testNote(here, QStringLiteral("a.txt"), QStringLiteral("on a")),
            testNote(QStringLiteral("/elsewhere"), QStringLiteral("a.txt"), QStringLiteral("other worktree")),
            testNote(here, QStringLiteral("gone.txt"), QStringLiteral("outdated")),
            testNote(here, QStringLiteral("a.txt"), QStringLiteral("resolved"), ReviewNote::Status::resolved),
            testNote(here, QStringLiteral("a.txt"), QStringLiteral("requested"),
                     ReviewNote::Status::requested)};
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        // Only the worktree path filters here: the note from /elsewhere drops out, and resolved
        // notes stay in.
        QCOMPARE(bodies(ReviewState::of(*model).worktreeNotes()),
                 (QStringList{QStringLiteral("on a"), QStringLiteral("outdated"), QStringLiteral("resolved"),
                              QStringLiteral("requested")}));
        QCOMPARE(
            bodies(ReviewState::of(*model).notesOnFile(QStringLiteral("a.txt"))),
            (QStringList{QStringLiteral("on a"), QStringLiteral("resolved"), QStringLiteral("requested")}));

        QVERIFY(ChangesState::of(*model).changesAreCurrent());
        // Grouping leaves the resolved note out of both lists. Outdated is judged by file, and
        // only while the changes are current.
        NoteGroups groups = ReviewState::of(*model).noteGroups();
        QCOMPARE(bodies(groups.open), (QStringList{QStringLiteral("on a"), QStringLiteral("requested")}));
        QCOMPARE(bodies(groups.outdated), QStringList{QStringLiteral("outdated")});

        // Against a round's part of the diff, or changes not yet read again, nothing is outdated.
        const QStringList everyOpen{QStringLiteral("on a"), QStringLiteral("outdated"),
                                    QStringLiteral("requested")};
        ChangesStateWriter::setChangesAreCurrent(ChangesState::of(*model), false);
        QCOMPARE(bodies(ReviewState::of(*model).noteGroups().open), everyOpen);
        ChangesStateWriter::setChangesAreCurrent(ChangesState::of(*model), true);
        model->assignRoundView(RoundView::since(Round{1, QStringLiteral("t"), QStringLiteral("c"), {}, {}}));
        // With the flag set to true again, the round view is the only reason left for the outdated
        // group to be empty.
        ChangesStateWriter::setChangesAreCurrent(ChangesState::of(*model), true);
        QCOMPARE(bodies(ReviewState::of(*model).noteGroups().open), everyOpen);
        QVERIFY(ReviewState::of(*model).noteGroups().outdated.isEmpty());
        settle(*model);
    }
};

// Because the Q_OBJECT class is defined in a source file, the generated .moc file has to be
// included after it.
CORVASK_TEST_MAIN(RepositoryModelNotesTest)
#include "test_repository_model_notes.moc"
