/*
 * Checks when the model's state objects announce a change, and how some of their values are
 * derived. Tables of cases pair setters with the signal they should raise; a data function makes
 * one row per table index, and the test rebuilds the table, picks that case and plays it on a
 * fresh model. Most cases go through one helper that expects silence when an equal value is
 * assigned again, while a separate table holds the fields that announce each assignment. The
 * remaining tests cover side effects of setters, saved preferences, names, the review base,
 * conflict counts and the loading of review notes.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/commit_selection.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "support/branch_state_writer.h"
#include "support/changes_state_writer.h"
#include "support/history_state_writer.h"
#include "support/isolation.h"
#include "support/operation_status_writer.h"
#include "support/preference_waits.h"
#include "support/review_state_writer.h"
#include "support/worktree_state_writer.h"

#include <QSettings>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// One observed field: two different values and the signal that announces it.
struct FieldCase {
    // Becomes the row name in the test output.
    const char* name;
    // Takes the whole model because a round view is assigned through the model itself, the other
    // fields through its review state. The value must differ from the one a fresh model holds, or
    // the first assignment raises no signal and the helper fails.
    std::function<void(RepositoryModel&)> setFirst;
    // Must differ from the first value. It is left empty in the table of fields that announce
    // every assignment, where calling it would throw.
    std::function<void(RepositoryModel&)> setSecond;
    // Pointer to the signal, handed to QSignalSpy, so a renamed signal breaks the build and not
    // the run.
    void (ReviewState::*changed)();
};

// Sets the path alone, so two entries made here differ in nothing else.
Worktree worktree(const QString& path) {
    Worktree entry;
    entry.path = path;
    return entry;
}

// The two values of a case differ in one small part only, so a comparison that skips that part
// fails the second count.
QList<FieldCase> fieldCases() {
    // Captured by value below, because this local is gone by the time the setters run.
    const Round round{1, QStringLiteral("tree"), QStringLiteral("commit"), QDateTime::fromSecsSinceEpoch(5),
                      QStringLiteral("Recorded by you")};
    return {
        {"selection (map of sets)",
         [](RepositoryModel& m) {
             ReviewState::of(m).setSelection(
                 {{PartKey{QStringLiteral("a"), DiffPart::unstaged}, {LineRef{0, 1}}}});
         },
         [](RepositoryModel& m) {
             // Same key as before with one more line in its set: comparing the keys or the map's
             // size would miss it.
             ReviewState::of(m).setSelection(
                 {{PartKey{QStringLiteral("a"), DiffPart::unstaged}, {LineRef{0, 1}, LineRef{0, 2}}}});
         },
         &ReviewState::selectionChanged},
        {"roundView", [round](RepositoryModel& m) { m.assignRoundView(RoundView::since(round)); },
         [round](RepositoryModel& m) {
             // A copy, since the captured round is const. The number, tree, commit and time stay
             // the same and only the label differs, yet the view must count as changed.
             Round later = round;
             later.label = QStringLiteral("Agent finished");
             m.assignRoundView(RoundView::since(later));
         },
         &ReviewState::roundViewChanged},
        {"focusedHunk (optional value)",
         [](RepositoryModel& m) {
             ReviewState::of(m).setFocusedHunk(HunkStop{QStringLiteral("a"), DiffPart::staged, 0});
         },
         [](RepositoryModel& m) {
             // Same file and part, index 1 instead of 0.
             ReviewState::of(m).setFocusedHunk(HunkStop{QStringLiteral("a"), DiffPart::staged, 1});
         },
         &ReviewState::focusedHunkChanged},
        {"draftNote",
         [](RepositoryModel& m) {
             ReviewState::of(m).setDraftNote(
                 RepositoryModel::DraftNote{QStringLiteral("a"), ReviewNote::Side::new_, 3, {}, {}, {}});
         },
         [](RepositoryModel& m) {
             // Only the last field differs from the first draft.
             ReviewState::of(m).setDraftNote(RepositoryModel::DraftNote{
                 QStringLiteral("a"), ReviewNote::Side::new_, 3, {}, {}, QStringLiteral("b")});
         },
         &ReviewState::draftNoteChanged},
    };
}

// One observed field of the history's state.
struct HistoryFieldCase {
    const char* name;
    std::function<void(HistoryState&)> setFirst;
    std::function<void(HistoryState&)> setSecond;
    void (HistoryState::*changed)();
};

// These setters go through a writer from the test support, and take the history state directly
// instead of the model.
QList<HistoryFieldCase> historyFieldCases() {
    return {
        {"conflictTexts (map)",
         [](HistoryState& h) {
             HistoryStateWriter::setConflictTexts(
                 h, {{QStringLiteral("a"), ConflictText(QStringLiteral("x\n"))}});
         },
         [](HistoryState& h) {
             // The key stays "a"; only the text behind it changes from x to y.
             HistoryStateWriter::setConflictTexts(
                 h, {{QStringLiteral("a"), ConflictText(QStringLiteral("y\n"))}});
         },
         &HistoryState::conflictTextsChanged},
        {"pendingOperation (optional)",
         [](HistoryState& h) { HistoryStateWriter::setPendingOperation(h, PendingOperation::merge()); },
         [](HistoryState& h) {
             // Goes from a merge to a revert, so one present value replaces another.
             HistoryStateWriter::setPendingOperation(h, PendingOperation::commit(CommitOperation::revert));
         },
         &HistoryState::pendingOperationChanged},
    };
}

// Each value assigned twice tells its observers once; the teller owns the signal.
template <typename Teller, typename Owner, typename Case>
void tellsOnlyChanges(Teller& teller, Owner& owner, const Case& field) {
    // Attached before the first assignment, so the count starts at zero and runs 1, 1, 2, 2. A
    // failing QCOMPARE returns from this helper only, not from the test that called it, so a test
    // should do nothing after the call.
    QSignalSpy spy(&teller, field.changed);
    field.setFirst(owner);
    QCOMPARE(spy.count(), 1);
    field.setFirst(owner);
    QCOMPARE(spy.count(), 1);
    field.setSecond(owner);
    QCOMPARE(spy.count(), 2);
    field.setSecond(owner);
    QCOMPARE(spy.count(), 2);
}

// For state objects that both take the values and send the signal. The setters then get the same
// object that the spy listens to.
template <typename Owner, typename Case> void tellsOnlyChanges(Owner& owner, const Case& field) {
    tellsOnlyChanges(owner, owner, field);
}

// One observed field of the worktrees' state.
struct WorktreeFieldCase {
    const char* name;
    std::function<void(WorktreeState&)> setFirst;
    std::function<void(WorktreeState&)> setSecond;
    void (WorktreeState::*changed)();
};

QList<WorktreeFieldCase> worktreeFieldCases() {
    using W = WorktreeStateWriter;
    // Both lists have one entry, so the difference lies in the path and not in the length.
    return {
        {"worktrees (list)", [](WorktreeState& s) { W::setWorktrees(s, {worktree(QStringLiteral("/a"))}); },
         [](WorktreeState& s) { W::setWorktrees(s, {worktree(QStringLiteral("/b"))}); },
         &WorktreeState::worktreesChanged},
    };
}

// One observed field of the shown worktree's changes.
struct ChangesFieldCase {
    const char* name;
    std::function<void(ChangesState&)> setFirst;
    std::function<void(ChangesState&)> setSecond;
    void (ChangesState::*changed)();
};

QList<ChangesFieldCase> changesFieldCases() {
    using W = ChangesStateWriter;
    // The second values lead back to an empty set and to false. Clearing a field must be announced
    // just as filling it is.
    return {
        {"generatedFiles (set)", [](ChangesState& s) { W::setGeneratedFiles(s, {QStringLiteral("a")}); },
         [](ChangesState& s) { W::setGeneratedFiles(s, {}); }, &ChangesState::generatedFilesChanged},
        {"changesAreCurrent", [](ChangesState& s) { W::setChangesAreCurrent(s, true); },
         [](ChangesState& s) { W::setChangesAreCurrent(s, false); }, &ChangesState::changesAreCurrentChanged},
    };
}

// One field of the branch state, as FieldCase.
struct BranchFieldCase {
    const char* name;
    std::function<void(BranchState&)> setFirst;
    std::function<void(BranchState&)> setSecond;
    void (BranchState::*changed)();
};

QList<BranchFieldCase> branchFieldCases() {
    using W = BranchStateWriter;
    // Among these, the second branch value is no branch at all, and the second tracking value
    // differs from the first in its last number only, 2 instead of 0.
    return {
        {"branch (optional text)", [](BranchState& s) { W::setBranch(s, QStringLiteral("main")); },
         [](BranchState& s) { W::setBranch(s, std::nullopt); }, &BranchState::branchChanged},
        {"tracking",
         [](BranchState& s) {
             W::setTracking(s, {QStringLiteral("origin/main"), 1, 0});
         },
         [](BranchState& s) {
             // Name and first number are kept, so the comparison has to reach the last member.
             W::setTracking(s, {QStringLiteral("origin/main"), 1, 2});
         },
         &BranchState::trackingChanged},
        {"remoteTags (absent against empty)", [](BranchState& s) { W::setRemoteTags(s, QSet<QString>{}); },
         [](BranchState& s) { W::setRemoteTags(s, std::nullopt); }, &BranchState::remoteTagsChanged},
        {"stashCount", [](BranchState& s) { W::setStashCount(s, 2); },
         [](BranchState& s) { W::setStashCount(s, 3); }, &BranchState::stashCountChanged},
    };
}

// Fields that announce every assignment.
QList<FieldCase> alwaysCases() {
    // Only the first setter is filled in. The test calls it twice and expects two signals, so
    // these fields must not gain an equality check without a change here.
    return {
        {"record",
         [](RepositoryModel& m) {
             // Assigns the record it already holds, and observers are still told.
             ReviewStateWriter::setRecord(ReviewState::of(m), ReviewState::of(m).record());
         },
         {},
         &ReviewState::recordChanged},
        {"lastResolved",
         [](RepositoryModel& m) { ReviewState::of(m).setLastResolved(std::nullopt); },
         {},
         &ReviewState::lastResolvedChanged},
        {"syntax",
         [](RepositoryModel& m) { ReviewStateWriter::setSyntax(ReviewState::of(m), {}); },
         {},
         &ReviewState::syntaxChanged},
        {"hunkEdit",
         [](RepositoryModel& m) {
             // The same edit both times, so equal content does not silence the signal.
             ReviewState::of(m).setHunkEdit(
                 RepositoryModel::HunkEdit{QStringLiteral("a"), 0, QStringLiteral("x")});
         },
         {},
         &ReviewState::hunkEditChanged},
    };
}

} // namespace

class RepositoryModelStateTest : public QObject {
    Q_OBJECT

  private:
    TempRepo repo;
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Runs once, before the tests. They share this one commit; the test that saves a review record
    // makes a repository of its own.
    void initTestCase() { repo.commitFile(QStringLiteral("a.txt"), "a\n"); }

    void anEqualValueTellsNoObserver_data() {
        // The row carries just an index, so the case itself need not pass through a QTest column.
        // That works because the table is built in the same order on each call.
        QTest::addColumn<int>("row");
        const QList<FieldCase> cases = fieldCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void anEqualValueTellsNoObserver() {
        QFETCH(int, row);
        auto model = makeModel(repo.path(), watchers);
        // The three-argument form: the signal comes from the review state, while the setters want
        // the model. The temporary table lives until the call returns, so passing a reference into
        // it is fine.
        tellsOnlyChanges(ReviewState::of(*model), *model, fieldCases()[row]);
    }

    void anEqualBranchValueTellsNoObserver_data() {
        QTest::addColumn<int>("row");
        const QList<BranchFieldCase> cases = branchFieldCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void anEqualBranchValueTellsNoObserver() {
        QFETCH(int, row);
        auto model = makeModel(repo.path(), watchers);
        // Here the state object is both the owner and the sender, so the two-argument form serves.
        tellsOnlyChanges(BranchState::of(*model), branchFieldCases()[row]);
    }

    void anEqualHistoryValueTellsNoObserver_data() {
        QTest::addColumn<int>("row");
        const QList<HistoryFieldCase> cases = historyFieldCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void anEqualHistoryValueTellsNoObserver() {
        QFETCH(int, row);
        auto model = makeModel(repo.path(), watchers);
        tellsOnlyChanges(HistoryState::of(*model), historyFieldCases()[row]);
    }

    void aWorktreeFieldTellsOnlyAChange_data() {
        QTest::addColumn<int>("row");
        const QList<WorktreeFieldCase> cases = worktreeFieldCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void aWorktreeFieldTellsOnlyAChange() {
        QFETCH(int, row);
        auto model = makeModel(repo.path(), watchers);
        // A fresh model per row keeps one case's values from becoming another's starting point.
        tellsOnlyChanges(WorktreeState::of(*model), worktreeFieldCases()[row]);
    }

    void aChangesFieldTellsOnlyAChange_data() {
        QTest::addColumn<int>("row");
        const QList<ChangesFieldCase> cases = changesFieldCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void aChangesFieldTellsOnlyAChange() {
        QFETCH(int, row);
        auto model = makeModel(repo.path(), watchers);
        tellsOnlyChanges(ChangesState::of(*model), changesFieldCases()[row]);
    }

    void theStatusTellsOnlyAChangedNotice() {
        auto model = makeModel(repo.path(), watchers);
        OperationStatus& status = OperationStatus::of(*model);
        // Expected counts: 1 after the two equal texts, 2 after the next pair, 3 after the
        // dismissal.
        QSignalSpy spy(&status, &OperationStatus::noticeChanged);
        OperationStatusWriter::setNotice(status, QStringLiteral("Done."));
        OperationStatusWriter::setNotice(status, QStringLiteral("Done."));
        QCOMPARE(spy.count(), 1);
        // An empty text is not an absent one.
        OperationStatusWriter::setNotice(status, QStringLiteral(""));
        OperationStatusWriter::setNotice(status, QStringLiteral(""));
        QCOMPARE(spy.count(), 2);
        // Leaves no notice at all, which differs from the text set just before, so it is
        // announced.
        status.dismissNotice();
        QCOMPARE(spy.count(), 3);
    }

    void someFieldsTellEveryAssignment_data() {
        QTest::addColumn<int>("row");
        const QList<FieldCase> cases = alwaysCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void someFieldsTellEveryAssignment() {
        QFETCH(int, row);
        // Copied, because the table is a temporary that ends with this statement while the case is
        // used below.
        const FieldCase field = alwaysCases()[row];
        auto model = makeModel(repo.path(), watchers);
        QSignalSpy spy(&ReviewState::of(*model), field.changed);
        field.setFirst(*model);
        field.setFirst(*model);
        QCOMPARE(spy.count(), 2);
    }

    void endingReviewShowsTheTerminalAgain() {
        auto model = makeModel(repo.path(), watchers);
        ReviewState::of(*model).setIsReviewing(true);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        // Created after reviewing was switched on, so it counts only what follows.
        QSignalSpy reviewing(&ReviewState::of(*model), &ReviewState::isReviewingChanged);
        // Assigning true again sends no signal and leaves the terminal hidden.
        ReviewState::of(*model).setIsReviewing(true);
        QVERIFY(WindowPresentation::of(*model)->hidesTerminal());
        QCOMPARE(reviewing.count(), 0);
        // The one real change in this test: it raises the single signal counted at the end and
        // brings the terminal back.
        ReviewState::of(*model).setIsReviewing(false);
        QVERIFY(!WindowPresentation::of(*model)->hidesTerminal());
        // The step runs on an assignment that changes nothing too.
        WindowPresentation::of(*model)->setHidesTerminal(true);
        // Already false, so no signal, but the terminal must be shown all the same. An early
        // return for equal values in this setter would break that.
        ReviewState::of(*model).setIsReviewing(false);
        QVERIFY(!WindowPresentation::of(*model)->hidesTerminal());
        QCOMPARE(reviewing.count(), 1);
    }

    void theSameWhitespaceChoiceIsStillSavedAndRefreshes() {
        // Stored before the model is made, as the model has to come up with the choice already on.
        QVERIFY(testing::writeSetting(QStringLiteral("ignoresWhitespace"), true));
        auto model = makeModel(repo.path(), watchers);
        QVERIFY(ReviewState::of(*model).ignoresWhitespace());
        // Gone from the file only: the program still holds the choice, and stores it again.
        QVERIFY(testing::settle());
        QSettings(Preferences::standardFileName(), QSettings::IniFormat)
            .remove(QStringLiteral("ignoresWhitespace"));
        // Counting starts here. The model is never started in this test, so the loads counted come
        // from the two calls below.
        LoadCounter loads(*model);
        QSignalSpy changed(&ReviewState::of(*model), &ReviewState::ignoresWhitespaceChanged);
        model->setIgnoresWhitespace(true);
        QCOMPARE(changed.count(), 0);
        // Checked before settling, while the refresh caused by the call is still under way.
        QVERIFY(model->refreshLoop());
        QCOMPARE(testing::storedSetting(QStringLiteral("ignoresWhitespace")), QVariant(true));
        settle(*model);
        // One load for a choice that did not change; the real change below brings the total to 2.
        QCOMPARE(loads.count, 1);
        model->setIgnoresWhitespace(false);
        QCOMPARE(changed.count(), 1);
        settle(*model);
        QCOMPARE(loads.count, 2);
        QVERIFY(!testing::storedSetting(QStringLiteral("ignoresWhitespace")).toBool());
    }

    void smallTypesNameThemselves() {
        // The anchor joins path, part and index with #. A # inside the path is kept as it is.
        QCOMPARE((HunkStop{QStringLiteral("a#b"), DiffPart::review, 0}.anchor()),
                 QStringLiteral("a#b#review#0"));
        QCOMPARE((HunkStop{QStringLiteral("src/a.c"), DiffPart::unstaged, 2}.anchor()),
                 QStringLiteral("src/a.c#unstaged#2"));
        // An edit's id has no part in it: path "a#b" and index 3 give "a#b#3".
        QCOMPARE((RepositoryModel::HunkEdit{QStringLiteral("a#b"), 3, {}}.id()), QStringLiteral("a#b#3"));
        Commit commit;
        commit.hash = QStringLiteral("0123456789abcdef");
        // A single commit is titled by the first seven characters of its hash.
        QCOMPARE(CommitSelection::one(commit).title(), QStringLiteral("0123456"));
        QCOMPARE(CommitSelection::range(commit, commit, {commit}).title(), QStringLiteral("1 commit"));
        // The title counts the list's entries, so the same commit given twice makes 2, and the
        // plural sets in above one.
        QCOMPARE(CommitSelection::range(commit, commit, {commit, commit}).title(),
                 QStringLiteral("2 commits"));
        const CommitSummary summary{QStringLiteral("abc"), QStringLiteral("s"),
                                    QDateTime::fromSecsSinceEpoch(1)};
        QVERIFY(RoundView::sinceCommit(summary) == RoundView::sinceCommit(summary));
        QVERIFY(RoundView::sinceCommit(summary) != RoundView::all());
        // Equal views must hash alike, or they could not serve as keys in a hash or set.
        QCOMPARE(qHash(RoundView::sinceCommit(summary)), qHash(RoundView::sinceCommit(summary)));
    }

    void baseComesFromTheRecordElseTheDefault() {
        auto model = makeModel(repo.path(), watchers);
        // Neither the record nor the branch state names a base yet, so there is none.
        QCOMPARE(ReviewState::of(*model).base(), std::nullopt);
        BranchStateWriter::setDefaultBase(BranchState::of(*model), QStringLiteral("main"));
        QCOMPARE(ReviewState::of(*model).base(), QStringLiteral("main"));
        ReviewRecord record = ReviewState::of(*model).record();
        // Bases are kept per worktree path. The second entry belongs to another path and must not
        // be picked.
        record.bases.insert(WorktreeState::of(*model).selectedPath(), QStringLiteral("develop"));
        record.bases.insert(QStringLiteral("/elsewhere"), QStringLiteral("other"));
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        // The record's entry for the selected worktree wins over the default "main", which is
        // still set.
        QCOMPARE(ReviewState::of(*model).base(), QStringLiteral("develop"));
    }

    void conflictsCountByRecordOrByEitherDiff() {
        auto model = makeModel(repo.path(), watchers);
        FileDiff conflicted;
        conflicted.isConflicted = true;
        // One file is conflicted by its own conflict entry, one by its staged diff and one by its
        // unstaged diff. The last has a diff without a conflict, so the count is 3 of 4.
        QList<FileChanges> changes{
            FileChanges(QStringLiteral("record"), std::nullopt, std::nullopt, false, std::nullopt,
                        ConflictedFile{QStringLiteral("record"), ConflictedFile::Kind::deletedByThem}),
            FileChanges(QStringLiteral("staged"), conflicted),
            FileChanges(QStringLiteral("unstaged"), std::nullopt, conflicted),
            FileChanges(QStringLiteral("plain"), FileDiff()),
        };
        ChangesStateWriter::setChanges(ChangesState::of(*model), changes);
        QCOMPARE(ChangesState::of(*model).conflictCount(), 3);
    }

    void takingInTheRecordDropsResolvedNotesButLeavesTheFile() {
        TempRepo other;
        other.commitFile(QStringLiteral("a.txt"), "a\n");
        ReviewRecord record;
        ReviewNote open = ReviewNote::make(other.path(), QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                           QStringLiteral("a"), {}, QStringLiteral("open"));
        // A copy with a new id and status, so the id check below can tell which of the two notes
        // was kept.
        ReviewNote resolved = open;
        resolved.id = QUuid::createUuid();
        resolved.status = ReviewNote::Status::resolved;
        // The resolved note goes first, so merely keeping the first one would fail.
        record.notes = {resolved, open};
        // Must be on disk before the model starts, since that is where the model gets its record.
        ReviewStore(other.path()).save(record);

        auto model = makeModel(other.path(), watchers);
        run(model->start());
        QCOMPARE(ReviewState::of(*model).record().notes.size(), 1);
        QCOMPARE(ReviewState::of(*model).record().notes.first().id, open.id);
        // Waits for a save still running, which could otherwise change the file after it is read.
        // Both notes must remain in it: the resolved one is dropped in memory only.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QCOMPARE(ReviewStore(other.path()).load().notes.size(), 2);
    }
};

CORVASK_TEST_MAIN(RepositoryModelStateTest)
#include "test_repository_model_state.moc"
