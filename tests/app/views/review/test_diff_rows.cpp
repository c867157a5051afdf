#include "app/model/changes_state.h"
#include "app/model/draft_note.h"
#include "app/model/resolved_notes.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/views/review/diff_rows.h"
#include "kit/git/inline_change.h"
#include "kit/review/review_record.h"
#include "support/model_reads.h"
#include "support/numbered_lines.h"
#include "support/review_state_writer.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

QStringList described(const DiffRows& rows) {
    QStringList out;
    for (const DiffRows::Row& row : rows.rows())
        out.append(QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(int(row.kind))
                       .arg(row.file)
                       .arg(row.section)
                       .arg(row.hunk)
                       .arg(row.line));
    return out;
}

// Builds the rows in steps of a few lines each, until they are complete.
void buildInSteps(DiffRows& rows, int lineLimit) {
    for (int steps = 0; rows.isBuilding(); ++steps) {
        QVERIFY(steps < 100'000);
        DiffRows::StepBudget budget;
        budget.limited = true;
        budget.lineLimit = lineLimit;
        budget.clock.start();
        rows.build(budget);
    }
}

// Each line row shows what its hunk pairs as a whole: a unified line's counterpart is the line
// `InlineChange::partners` pairs it with, and a side-by-side row is the one `SplitRow::rows` makes.
void verifyPairedAsWholeHunks(const DiffRows& rows) {
    // Worked out once for each hunk.
    QHash<const DiffHunk*, std::vector<int>> partners;
    QHash<const DiffHunk*, QList<SplitRow>> splitRows;
    int lines = 0;
    for (const DiffRows::Row& row : rows.rows()) {
        if (!DiffRows::isLineRow(row.kind)) continue;
        const DiffHunk& hunk = rows.hunk(row);
        ++lines;
        if (row.kind == DiffRows::RowKind::line) {
            if (!partners.contains(&hunk)) partners.insert(&hunk, InlineChange::partners(hunk));
            const int partner = partners[&hunk][size_t(row.line)];
            const std::optional<QString> expected =
                partner < 0 ? std::nullopt : std::optional(hunk.lines[partner].text);
            QCOMPARE(rows.counterpart(row, false), expected);
            continue;
        }
        if (!splitRows.contains(&hunk)) splitRows.insert(&hunk, SplitRow::rows(hunk));
        const QList<SplitRow>& whole = splitRows[&hunk];
        QVERIFY(row.line < whole.size());
        QCOMPARE(rows.splitRow(row), whole[row.line]);
    }
    // Every row of every hunk is there.
    qsizetype expected = 0;
    for (const auto& [hunk, made] : splitRows.asKeyValueRange())
        expected += made.size();
    for (const auto& [hunk, made] : partners.asKeyValueRange())
        expected += hunk->lines.size();
    QCOMPARE(qsizetype(lines), expected);
}

// Whether the rows followed hold what rows built afresh over the same model hold; says where not.
bool sameAsAFreshBuild(const DiffRows& followed, const RepositoryState& model,
                       const DiffRows::Layout& layout) {
    DiffRows fresh;
    fresh.start(model, layout);
    DiffRows::StepBudget unlimited;
    fresh.build(unlimited);
    bool same = true;
    auto check = [&same](bool holds, const char* what) {
        if (!holds) qWarning("differs from a fresh build: %s", what);
        same = same && holds;
    };
    if (described(followed) != described(fresh)) qWarning() << described(followed) << described(fresh);
    check(described(followed) == described(fresh), "rows");
    check(followed.headerRows() == fresh.headerRows(), "header rows");
    check(followed.noteRows() == fresh.noteRows(), "notes rows");
    check(followed.draftAnchor() == fresh.draftAnchor(), "draft");
    for (int file = 0; file < int(fresh.headerRows().size()); ++file)
        check(followed.fileNotes(file) == fresh.fileNotes(file), "a file's notes");
    return same;
}

int countOf(const DiffRows& rows, DiffRows::RowKind kind) {
    return int(std::count_if(rows.rows().cbegin(), rows.rows().cend(),
                             [kind](const DiffRows::Row& row) { return row.kind == kind; }));
}

} // namespace

class DiffRowsTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

    // a.txt staged at line 2, and not staged where lines 10 to 12 become two and, in a second hunk,
    // where 30 changes; b.txt changed at lines 5 and 6.
    ViewModel twoChangedFiles(TempRepo& repo) {
        repo.commitFile(QStringLiteral("a.txt"), numberedLines(40));
        repo.commitFile(QStringLiteral("b.txt"), numberedLines(12));
        repo.write(QStringLiteral("a.txt"), numberedLines(40, {{2, "TWO"}}));
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        repo.write(QStringLiteral("a.txt"),
                   numberedLines(40, {{2, "TWO"}, {10, "TEN"}, {11, "ELEVEN"}, {12, ""}, {30, "THIRTY"}})
                       .replace("\n\n", "\n"));
        repo.write(QStringLiteral("b.txt"), numberedLines(12, {{5, "FIVE"}, {6, "SIX"}}));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        return model;
    }

  private Q_SLOTS:
    void buildsTheSameRowsInStepsAsAtOnce_data() {
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("wrapLines");
        QTest::addColumn<DiffRows::RowKind>("lineKind");
        QTest::newRow("unified") << false << false << DiffRows::RowKind::line;
        QTest::newRow("wrapped") << false << true << DiffRows::RowKind::line;
        QTest::newRow("side by side") << true << true << DiffRows::RowKind::splitLine;
    }

    // A step may end anywhere: inside a part, a hunk or a side-by-side hunk's rows. The build goes on
    // from there as if it had never stopped.
    void buildsTheSameRowsInStepsAsAtOnce() {
        QFETCH(bool, split);
        QFETCH(bool, wrapLines);
        QFETCH(DiffRows::RowKind, lineKind);
        TempRepo repo;
        auto model = twoChangedFiles(repo);
        QCOMPARE(ChangesState::of(*model).changes().size(), 2);
        const DiffRows::Layout layout{split, wrapLines, 1500, {}};

        DiffRows whole;
        whole.start(*model, layout);
        DiffRows::StepBudget unlimited;
        QVERIFY(whole.build(unlimited));
        QCOMPARE(countOf(whole, DiffRows::RowKind::fileHeader), 2);
        QCOMPARE(countOf(whole, DiffRows::RowKind::partLabel), 2);
        QCOMPARE(countOf(whole, DiffRows::RowKind::hunkHeader), 4);
        QVERIFY(countOf(whole, lineKind) > 20);
        QCOMPARE(whole.rows().back().kind, DiffRows::RowKind::bottomPadding);

        DiffRows stepped;
        stepped.start(*model, layout);
        int steps = 0;
        for (bool done = false; !done; ++steps) {
            QVERIFY(stepped.isBuilding());
            QVERIFY(steps < 10'000);
            DiffRows::StepBudget budget;
            budget.limited = true;
            budget.lineLimit = 2;
            budget.clock.start();
            done = stepped.build(budget);
            // The rows so far are a beginning of the whole.
            QCOMPARE(described(stepped), described(whole).mid(0, qsizetype(stepped.size())));
        }
        QVERIFY(steps > 20);
        QVERIFY(!stepped.isBuilding());
        QCOMPARE(described(stepped), described(whole));
        QCOMPARE(stepped.headerRows(), whole.headerRows());
        settle(*model);
    }

    void pairsLinesAsWholeHunksDo_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("split");
        for (const bool split : {false, true}) {
            const char* layout = split ? ", side by side" : ", unified";
            for (const char* shape : {"one line", "huge, unequal sides", "mixed files"})
                QTest::newRow((QByteArray(shape) + layout).constData())
                    << QString::fromLatin1(shape) << split;
        }
    }

    // The lines of a hunk are paired before its rows are made, in slices between steps: a huge hunk's
    // pairing spans many steps. Whether built in steps or at once, every row pairs its lines as the
    // whole hunk would.
    void pairsLinesAsWholeHunksDo() {
        QFETCH(QString, shape);
        QFETCH(bool, split);
        TempRepo repo;
        if (shape == QStringLiteral("one line")) {
            repo.commitFile(QStringLiteral("a.txt"), "old\n");
            repo.write(QStringLiteral("a.txt"), "new\n");
        } else if (shape == QStringLiteral("huge, unequal sides")) {
            // More lines than one slice of pairing: 12,000 removed and 9,000 added in one hunk.
            QByteArray before, after;
            for (int i = 0; i < 12'000; ++i)
                before += "old " + QByteArray::number(i) + '\n';
            for (int i = 0; i < 9'000; ++i)
                after += "new " + QByteArray::number(i) + '\n';
            repo.commitFile(QStringLiteral("big.txt"), before);
            repo.write(QStringLiteral("big.txt"), after);
        } else {
            // A change with context, a file added, one deleted, and a staged part beside a change of
            // its own.
            repo.commitFile(QStringLiteral("a.txt"), numberedLines(40));
            repo.commitFile(QStringLiteral("gone.txt"), numberedLines(5));
            repo.write(QStringLiteral("a.txt"),
                       numberedLines(40, {{3, "THREE"}, {4, "FOUR"}, {20, "X\nY\nZ"}}));
            repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
            repo.write(QStringLiteral("a.txt"),
                       numberedLines(40, {{3, "THREE"}, {4, "FOUR"}, {20, "X\nY\nZ"}, {35, ""}, {36, ""}}));
            repo.write(QStringLiteral("new.txt"), numberedLines(7));
            repo.remove(QStringLiteral("gone.txt"));
        }
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        const DiffRows::Layout layout{split, true, 1'000'000, {}};

        DiffRows whole;
        whole.start(*model, layout);
        DiffRows::StepBudget unlimited;
        QVERIFY(whole.build(unlimited));
        verifyPairedAsWholeHunks(whole);

        DiffRows stepped;
        stepped.start(*model, layout);
        buildInSteps(stepped, 300);
        QCOMPARE(described(stepped), described(whole));
        verifyPairedAsWholeHunks(stepped);
        settle(*model);
    }

    // Without changes there is nothing to pair: the rows are the empty state alone.
    void buildsTheEmptyStateWithoutChanges() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "same\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        for (const bool split : {false, true}) {
            DiffRows rows;
            rows.start(*model, {split, true, 1500, {}});
            buildInSteps(rows, 1);
            QCOMPARE(described(rows),
                     QStringList{QStringLiteral("%1 -1 -1 -1 -1").arg(int(DiffRows::RowKind::emptyState))});
        }
        settle(*model);
    }

    void followsANoteOrTheDraftAsAFreshBuildShowsThem_data() {
        QTest::addColumn<bool>("split");
        QTest::newRow("unified") << false;
        QTest::newRow("side by side") << true;
    }

    // Each change of one note, and each move of the draft, is followed in the rows built, and they
    // then hold what a fresh build does: notes rows made and dropped, notes of a removed line held
    // under the lines that replace it, a note that matches no line, another file and another worktree.
    void followsANoteOrTheDraftAsAFreshBuildShowsThem() {
        QFETCH(bool, split);
        using Side = ReviewNote::Side;
        TempRepo repo;
        auto model = twoChangedFiles(repo);
        const QString worktree = selectedWorktree(*model);
        auto note = [&](const QString& path, Side side, qint64 line, const QString& text) {
            return ReviewNote::make(worktree, path, side, line, text, QString(),
                                    QStringLiteral("on ") + text);
        };
        const QString a = QStringLiteral("a.txt");
        const QString b = QStringLiteral("b.txt");
        ReviewRecord record;
        record.notes = {
            note(a, Side::new_, 10, QStringLiteral("TEN")), note(a, Side::old, 11, QStringLiteral("11")),
            note(a, Side::new_, 5, QStringLiteral("5")), note(a, Side::new_, 20, QStringLiteral("gone")),
            note(b, Side::new_, 5, QStringLiteral("FIVE"))};
        ReviewNote elsewhere = note(a, Side::new_, 10, QStringLiteral("TEN"));
        elsewhere.worktree = QStringLiteral("/elsewhere");
        record.notes.append(elsewhere);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);

        const DiffRows::Layout layout{split, false, 1500, {}};
        DiffRows rows;
        rows.start(*model, layout);
        DiffRows::StepBudget unlimited;
        QVERIFY(rows.build(unlimited));
        QVERIFY(sameAsAFreshBuild(rows, *model, layout));

        // What the record tells of each change, as a view hears it.
        std::optional<NoteChange> told;
        int tellings = 0;
        QObject listener;
        QObject::connect(&ReviewState::of(*model), &ReviewState::recordChanged, &listener, [&] {
            told = ReviewState::of(*model).noteChange();
            ++tellings;
        });
        auto follows = [&](const char* step) {
            const std::optional<DiffRows::Followed> followed = rows.followNotes(told);
            told.reset();
            if (!followed) qWarning("not followed: %s", step);
            return followed.has_value() && sameAsAFreshBuild(rows, *model, layout);
        };
        auto draft = [&](const QString& path, Side side, qint64 line, const QString& text) {
            ReviewState::of(*model).setDraftNote(
                DraftNote{path, side, line, text, QString(), QStringLiteral("new")});
        };
        auto noteAt = [&](qsizetype index) { return ReviewState::of(*model).record().notes.at(index); };
        ReviewOperations& operations = ReviewOperations::of(*model);

        draft(a, Side::new_, 13, QStringLiteral("13"));
        QVERIFY(follows("a draft on a line without notes"));
        draft(a, Side::old, 12, QStringLiteral("12"));
        QVERIFY(follows("the draft moved to a removed line"));
        operations.saveDraftNote();
        QCOMPARE(tellings, 1);
        QVERIFY(told);
        QVERIFY(follows("the draft saved beside a held note"));
        draft(a, Side::new_, 10, QStringLiteral("TEN"));
        operations.saveDraftNote();
        QVERIFY(follows("a second note on a line"));
        draft(b, Side::new_, 9, QStringLiteral("not there"));
        operations.saveDraftNote();
        QVERIFY(follows("the first note of a file that matches no line"));
        operations.editNote(noteAt(0).id, QStringLiteral("edited"));
        QVERIFY(follows("an edit"));
        operations.setNoteStatus(noteAt(2).id, ReviewNote::Status::requested);
        QVERIFY(follows("a status"));
        operations.deleteNotes({noteAt(3)});
        QVERIFY(follows("the last note of a file that matches no line deleted"));
        operations.resolveNotes({noteAt(0)});
        QVERIFY(follows("a note resolved"));
        operations.deleteNotes({noteAt(2)});
        QVERIFY(follows("the last note of a line deleted"));
        const ReviewNote other = *std::find_if(
            ReviewState::of(*model).record().notes.cbegin(), ReviewState::of(*model).record().notes.cend(),
            [](const ReviewNote& each) { return each.worktree == QStringLiteral("/elsewhere"); });
        operations.deleteNotes({other});
        QVERIFY(follows("another worktree's note"));
        draft(b, Side::new_, 5, QStringLiteral("FIVE"));
        QVERIFY(follows("the draft moved to another file"));
        ReviewState::of(*model).setDraftNote(std::nullopt);
        QVERIFY(follows("the draft let go"));
        // Undone, a note goes back to its place among the others: not the record's end, which the
        // rows do not follow.
        operations.resolveNotes({noteAt(0)});
        QVERIFY(follows("another note resolved"));
        operations.undoResolve();
        QVERIFY(told);
        QVERIFY(!rows.followNotes(told));
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(DiffRowsTest)
#include "test_diff_rows.moc"
