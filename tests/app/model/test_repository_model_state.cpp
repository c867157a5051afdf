#include "app/model/commit_selection.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/operation_status_writer.h"
#include "support/preference_waits.h"
#include "support/review_state_writer.h"

#include <QSettings>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// One observed field: two different values and the signal that announces it.
struct FieldCase {
    const char* name;
    std::function<void(RepositoryModel&)> setFirst;
    std::function<void(RepositoryModel&)> setSecond;
    void (RepositoryModel::*changed)();
    void (ReviewState::*reviewChanged)() = nullptr; // instead, for a field of the review
};

// Follows the signal that announces the field, on the object that owns it.
std::unique_ptr<QSignalSpy> spyOn(RepositoryModel& model, const FieldCase& field) {
    if (field.reviewChanged) return std::make_unique<QSignalSpy>(&model.reviewState(), field.reviewChanged);
    return std::make_unique<QSignalSpy>(&model, field.changed);
}

Worktree worktree(const QString& path) {
    Worktree entry;
    entry.path = path;
    return entry;
}

QList<FieldCase> fieldCases() {
    const Round round{1, QStringLiteral("tree"), QStringLiteral("commit"), QDateTime::fromSecsSinceEpoch(5),
                      QStringLiteral("Recorded by you")};
    return {
        {"worktrees (list)", [](RepositoryModel& m) { m.setWorktrees({worktree(QStringLiteral("/a"))}); },
         [](RepositoryModel& m) { m.setWorktrees({worktree(QStringLiteral("/b"))}); },
         &RepositoryModel::worktreesChanged},
        {"generatedFiles (set)", [](RepositoryModel& m) { m.setGeneratedFiles({QStringLiteral("a")}); },
         [](RepositoryModel& m) { m.setGeneratedFiles({}); }, &RepositoryModel::generatedFilesChanged},
        {"selection (map of sets)",
         [](RepositoryModel& m) {
             m.reviewState().setSelection(
                 {{PartKey{QStringLiteral("a"), DiffPart::unstaged}, {LineRef{0, 1}}}});
         },
         [](RepositoryModel& m) {
             m.reviewState().setSelection(
                 {{PartKey{QStringLiteral("a"), DiffPart::unstaged}, {LineRef{0, 1}, LineRef{0, 2}}}});
         },
         nullptr, &ReviewState::selectionChanged},
        {"conflictTexts (map)",
         [](RepositoryModel& m) {
             m.setConflictTexts({{QStringLiteral("a"), ConflictText(QStringLiteral("x\n"))}});
         },
         [](RepositoryModel& m) {
             m.setConflictTexts({{QStringLiteral("a"), ConflictText(QStringLiteral("y\n"))}});
         },
         &RepositoryModel::conflictTextsChanged},
        {"pendingOperation (optional)",
         [](RepositoryModel& m) { m.setPendingOperation(PendingOperation::merge()); },
         [](RepositoryModel& m) { m.setPendingOperation(PendingOperation::commit(CommitOperation::revert)); },
         &RepositoryModel::pendingOperationChanged},
        {"branch (optional text)", [](RepositoryModel& m) { m.setBranch(QStringLiteral("main")); },
         [](RepositoryModel& m) { m.setBranch(std::nullopt); }, &RepositoryModel::branchChanged},
        {"tracking",
         [](RepositoryModel& m) {
             m.setTracking({QStringLiteral("origin/main"), 1, 0});
         },
         [](RepositoryModel& m) {
             m.setTracking({QStringLiteral("origin/main"), 1, 2});
         },
         &RepositoryModel::trackingChanged},
        {"roundView", [round](RepositoryModel& m) { m.assignRoundView(RoundView::since(round)); },
         [round](RepositoryModel& m) {
             Round later = round;
             later.label = QStringLiteral("Agent finished");
             m.assignRoundView(RoundView::since(later));
         },
         nullptr, &ReviewState::roundViewChanged},
        {"focusedHunk (optional value)",
         [](RepositoryModel& m) {
             m.reviewState().setFocusedHunk(HunkStop{QStringLiteral("a"), DiffPart::staged, 0});
         },
         [](RepositoryModel& m) {
             m.reviewState().setFocusedHunk(HunkStop{QStringLiteral("a"), DiffPart::staged, 1});
         },
         nullptr, &ReviewState::focusedHunkChanged},
        {"remoteTags (absent against empty)", [](RepositoryModel& m) { m.setRemoteTags(QSet<QString>{}); },
         [](RepositoryModel& m) { m.setRemoteTags(std::nullopt); }, &RepositoryModel::remoteTagsChanged},
        {"draftNote",
         [](RepositoryModel& m) {
             m.reviewState().setDraftNote(
                 RepositoryModel::DraftNote{QStringLiteral("a"), ReviewNote::Side::new_, 3, {}, {}, {}});
         },
         [](RepositoryModel& m) {
             m.reviewState().setDraftNote(RepositoryModel::DraftNote{
                 QStringLiteral("a"), ReviewNote::Side::new_, 3, {}, {}, QStringLiteral("b")});
         },
         nullptr, &ReviewState::draftNoteChanged},
        {"stashCount", [](RepositoryModel& m) { m.setStashCount(2); },
         [](RepositoryModel& m) { m.setStashCount(3); }, &RepositoryModel::stashCountChanged},
    };
}

// Fields that announce every assignment.
QList<FieldCase> alwaysCases() {
    return {
        {"record",
         [](RepositoryModel& m) { ReviewStateWriter::setRecord(m.reviewState(), m.reviewState().record()); },
         {},
         nullptr,
         &ReviewState::recordChanged},
        {"lastResolved",
         [](RepositoryModel& m) { m.reviewState().setLastResolved(std::nullopt); },
         {},
         nullptr,
         &ReviewState::lastResolvedChanged},
        {"syntax",
         [](RepositoryModel& m) { ReviewStateWriter::setSyntax(m.reviewState(), {}); },
         {},
         nullptr,
         &ReviewState::syntaxChanged},
        {"hunkEdit",
         [](RepositoryModel& m) {
             m.reviewState().setHunkEdit(
                 RepositoryModel::HunkEdit{QStringLiteral("a"), 0, QStringLiteral("x")});
         },
         {},
         nullptr,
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
    void initTestCase() { repo.commitFile(QStringLiteral("a.txt"), "a\n"); }

    void anEqualValueTellsNoObserver_data() {
        QTest::addColumn<int>("row");
        const QList<FieldCase> cases = fieldCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void anEqualValueTellsNoObserver() {
        QFETCH(int, row);
        const FieldCase field = fieldCases()[row];
        auto model = makeModel(repo.path(), watchers);
        const std::unique_ptr<QSignalSpy> spy = spyOn(*model, field);
        field.setFirst(*model);
        QCOMPARE(spy->count(), 1);
        field.setFirst(*model);
        QCOMPARE(spy->count(), 1);
        field.setSecond(*model);
        QCOMPARE(spy->count(), 2);
        field.setSecond(*model);
        QCOMPARE(spy->count(), 2);
    }

    void theStatusTellsOnlyAChangedNotice() {
        auto model = makeModel(repo.path(), watchers);
        OperationStatus& status = model->status();
        QSignalSpy spy(&status, &OperationStatus::noticeChanged);
        OperationStatusWriter::setNotice(status, QStringLiteral("Done."));
        OperationStatusWriter::setNotice(status, QStringLiteral("Done."));
        QCOMPARE(spy.count(), 1);
        // An empty text is not an absent one.
        OperationStatusWriter::setNotice(status, QStringLiteral(""));
        OperationStatusWriter::setNotice(status, QStringLiteral(""));
        QCOMPARE(spy.count(), 2);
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
        const FieldCase field = alwaysCases()[row];
        auto model = makeModel(repo.path(), watchers);
        const std::unique_ptr<QSignalSpy> spy = spyOn(*model, field);
        field.setFirst(*model);
        field.setFirst(*model);
        QCOMPARE(spy->count(), 2);
    }

    void endingReviewShowsTheTerminalAgain() {
        auto model = makeModel(repo.path(), watchers);
        model->reviewState().setIsReviewing(true);
        model->presentation()->setHidesTerminal(true);
        QSignalSpy reviewing(&model->reviewState(), &ReviewState::isReviewingChanged);
        model->reviewState().setIsReviewing(true);
        QVERIFY(model->presentation()->hidesTerminal());
        QCOMPARE(reviewing.count(), 0);
        model->reviewState().setIsReviewing(false);
        QVERIFY(!model->presentation()->hidesTerminal());
        // The step runs on an assignment that changes nothing too.
        model->presentation()->setHidesTerminal(true);
        model->reviewState().setIsReviewing(false);
        QVERIFY(!model->presentation()->hidesTerminal());
        QCOMPARE(reviewing.count(), 1);
    }

    void theSameWhitespaceChoiceIsStillSavedAndRefreshes() {
        QVERIFY(testing::writeSetting(QStringLiteral("ignoresWhitespace"), true));
        auto model = makeModel(repo.path(), watchers);
        QVERIFY(model->reviewState().ignoresWhitespace());
        // Gone from the file only: the program still holds the choice, and stores it again.
        QVERIFY(testing::settle());
        QSettings(Preferences::standardFileName(), QSettings::IniFormat)
            .remove(QStringLiteral("ignoresWhitespace"));
        LoadCounter loads(*model);
        QSignalSpy changed(&model->reviewState(), &ReviewState::ignoresWhitespaceChanged);
        model->setIgnoresWhitespace(true);
        QCOMPARE(changed.count(), 0);
        QVERIFY(model->refreshLoop());
        QCOMPARE(testing::storedSetting(QStringLiteral("ignoresWhitespace")), QVariant(true));
        settle(*model);
        QCOMPARE(loads.count, 1);
        model->setIgnoresWhitespace(false);
        QCOMPARE(changed.count(), 1);
        settle(*model);
        QCOMPARE(loads.count, 2);
        QVERIFY(!testing::storedSetting(QStringLiteral("ignoresWhitespace")).toBool());
    }

    void smallTypesNameThemselves() {
        QCOMPARE((HunkStop{QStringLiteral("a#b"), DiffPart::review, 0}.anchor()),
                 QStringLiteral("a#b#review#0"));
        QCOMPARE((HunkStop{QStringLiteral("src/a.c"), DiffPart::unstaged, 2}.anchor()),
                 QStringLiteral("src/a.c#unstaged#2"));
        QCOMPARE((RepositoryModel::HunkEdit{QStringLiteral("a#b"), 3, {}}.id()), QStringLiteral("a#b#3"));
        Commit commit;
        commit.hash = QStringLiteral("0123456789abcdef");
        QCOMPARE(CommitSelection::one(commit).title(), QStringLiteral("0123456"));
        QCOMPARE(CommitSelection::range(commit, commit, {commit}).title(), QStringLiteral("1 commit"));
        QCOMPARE(CommitSelection::range(commit, commit, {commit, commit}).title(),
                 QStringLiteral("2 commits"));
        const CommitSummary summary{QStringLiteral("abc"), QStringLiteral("s"),
                                    QDateTime::fromSecsSinceEpoch(1)};
        QVERIFY(RoundView::sinceCommit(summary) == RoundView::sinceCommit(summary));
        QVERIFY(RoundView::sinceCommit(summary) != RoundView::all());
        QCOMPARE(qHash(RoundView::sinceCommit(summary)), qHash(RoundView::sinceCommit(summary)));
    }

    void baseComesFromTheRecordElseTheDefault() {
        auto model = makeModel(repo.path(), watchers);
        QCOMPARE(model->reviewState().base(), std::nullopt);
        model->setDefaultBase(QStringLiteral("main"));
        QCOMPARE(model->reviewState().base(), QStringLiteral("main"));
        ReviewRecord record = model->reviewState().record();
        record.bases.insert(model->selectedPath(), QStringLiteral("develop"));
        record.bases.insert(QStringLiteral("/elsewhere"), QStringLiteral("other"));
        ReviewStateWriter::setRecord(model->reviewState(), record);
        QCOMPARE(model->reviewState().base(), QStringLiteral("develop"));
    }

    void conflictsCountByRecordOrByEitherDiff() {
        auto model = makeModel(repo.path(), watchers);
        FileDiff conflicted;
        conflicted.isConflicted = true;
        QList<FileChanges> changes{
            FileChanges(QStringLiteral("record"), std::nullopt, std::nullopt, false, std::nullopt,
                        ConflictedFile{QStringLiteral("record"), ConflictedFile::Kind::deletedByThem}),
            FileChanges(QStringLiteral("staged"), conflicted),
            FileChanges(QStringLiteral("unstaged"), std::nullopt, conflicted),
            FileChanges(QStringLiteral("plain"), FileDiff()),
        };
        model->setChanges(changes);
        QCOMPARE(model->conflictCount(), 3);
    }

    void constructionDropsResolvedNotesButLeavesTheFile() {
        TempRepo other;
        other.commitFile(QStringLiteral("a.txt"), "a\n");
        ReviewRecord record;
        ReviewNote open = ReviewNote::make(other.path(), QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                           QStringLiteral("a"), {}, QStringLiteral("open"));
        ReviewNote resolved = open;
        resolved.id = QUuid::createUuid();
        resolved.status = ReviewNote::Status::resolved;
        record.notes = {resolved, open};
        record.lastWorktree = QStringLiteral("/not/a/worktree");
        ReviewStore(other.path()).save(record);

        auto model = makeModel(other.path(), watchers);
        QCOMPARE(model->reviewState().record().notes.size(), 1);
        QCOMPARE(model->reviewState().record().notes.first().id, open.id);
        QTRY_VERIFY(!model->reviewState().isSavingRecord());
        QCOMPARE(ReviewStore(other.path()).load().notes.size(), 2);
        // Whether it is a worktree is for start to find out.
        QCOMPARE(model->selectedPath(), QStringLiteral("/not/a/worktree"));
        QVERIFY(!model->watcher());
    }
};

CORVASK_TEST_MAIN(RepositoryModelStateTest)
#include "test_repository_model_state.moc"
