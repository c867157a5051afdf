#include "app/model/branch_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "kit/git/git.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/pool_gate.h"
#include "support/review_state_writer.h"
#include "support/worktree_state_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Every list of paths the model published as its changes.
class PublishedChanges {
  public:
    explicit PublishedChanges(RepositoryModel& model) {
        QObject::connect(&model.worktreeState(), &WorktreeState::changesChanged, &model,
                         [this, &model] { lists.append(paths(model.worktreeState().changes())); });
    }
    QList<QStringList> lists;
};

QString rename(const QString& from, const QString& to) {
    if (!QFile::rename(from, to)) qFatal("cannot rename %s", qPrintable(from));
    return to;
}

} // namespace

class RepositoryModelLoadTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Views repaint on any one signal: by the first of them, every field the load changed already
    // holds its new value.
    void aLoadAssignsEveryFieldBeforeAnyOfItsSignals() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("a.txt"), "stashed\n");
        repo.git({QStringLiteral("stash")});
        const auto remote = repo.addBareRemote();
        repo.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs\n");
        QTemporaryDir outside;
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"),
                  QStringLiteral("-b"), QStringLiteral("side"), outside.filePath(QStringLiteral("side"))});

        const auto fields = [&] {
            return QStringList{paths(model->worktreeState().changes()).join(u','),
                               model->branchState().branch().value_or(QString()),
                               QString::number(model->branchState().stashCount()),
                               model->branchState().remoteNames().join(u','),
                               QString::number(model->branchState().usesLFS()),
                               QString::number(model->historyState().canUndoLastCommit()),
                               QString::number(model->worktreeState().worktrees().size())};
        };
        const QList<void (WorktreeState::*)()> worktreeSignals{&WorktreeState::changesChanged,
                                                               &WorktreeState::worktreesChanged};
        const QList<void (BranchState::*)()> branchSignals{
            &BranchState::branchChanged, &BranchState::stashCountChanged, &BranchState::remoteNamesChanged,
            &BranchState::usesLFSChanged};
        QList<QStringList> seen;
        for (const auto signal : worktreeSignals)
            QObject::connect(&model->worktreeState(), signal, model.get(), [&] { seen.append(fields()); });
        for (const auto signal : branchSignals)
            QObject::connect(&model->branchState(), signal, model.get(), [&] { seen.append(fields()); });
        QObject::connect(&model->historyState(), &HistoryState::canUndoLastCommitChanged, model.get(),
                         [&] { seen.append(fields()); });
        run(model->refresh());

        const QStringList loaded{QStringLiteral(".gitattributes"),
                                 QStringLiteral("topic"),
                                 QStringLiteral("1"),
                                 QStringLiteral("origin"),
                                 QStringLiteral("1"),
                                 QStringLiteral("1"),
                                 QStringLiteral("2")};
        QCOMPARE(fields(), loaded);
        QCOMPARE(seen, QList<QStringList>(worktreeSignals.size() + branchSignals.size() + 1, loaded));
    }

    void aWorktreeSwitchDuringTheReadDropsItsResult() {
        Linked linked;
        linked.repo.write(QStringLiteral("main-only.txt"), "x\n");
        QFile::remove(linked.linked + QStringLiteral("/a.txt"));
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->reloadWorktrees());
        LoadCounter loads(*model);
        PublishedChanges published(*model);
        QCoro::Task<> switching;
        {
            PoolGate gate;
            QCoro::Task<> first = model->refresh();
            QVERIFY(model->worktreeState().isLoading());
            switching = model->selectWorktree(linked.linked);
            gate.open();
            run(std::move(first));
        }
        run(std::move(switching));
        QCOMPARE(loads.count, 2);
        QVERIFY(!model->worktreeState().isLoading());
        for (const QStringList& list : published.lists)
            QVERIFY2(!list.contains(QStringLiteral("main-only.txt")), qPrintable(list.join(u',')));
        QCOMPARE(paths(model->worktreeState().changes()), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(model->worktreeState().selectedPath(), linked.linked);
    }

    void aScopeChangeDuringTheReadDropsItsResult() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("a.txt"), "unstaged\n");
        repo.write(QStringLiteral("b.txt"), "staged\n");
        repo.git({QStringLiteral("add"), QStringLiteral("b.txt")});
        auto model = makeModel(repo.path(), watchers);
        PublishedChanges published(*model);
        QCoro::Task<> changing;
        {
            PoolGate gate;
            QCoro::Task<> first = model->refresh();
            changing = model->setScope(DiffScope::staged);
            gate.open();
            run(std::move(first));
        }
        run(std::move(changing));
        QCOMPARE(published.lists, QList<QStringList>{QStringList{QStringLiteral("b.txt")}});
        QVERIFY(model->worktreeState().changesAreCurrent());
    }

    void aWhitespaceChangeDuringALoadLoadsAgainWithoutDroppingIt() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a b\n");
        repo.write(QStringLiteral("a.txt"), "a  b\n");
        auto model = makeModel(repo.path(), watchers);
        model->setIgnoresWhitespace(false);
        settle(*model);
        WorktreeStateWriter::setChanges(model->worktreeState(), {});
        LoadCounter loads(*model);
        QList<int> publishedInLoad;
        QObject::connect(&model->worktreeState(), &WorktreeState::changesChanged, model.get(),
                         [&] { publishedInLoad.append(loads.count); });
        {
            PoolGate gate;
            QCoro::Task<> first = model->refresh();
            model->setIgnoresWhitespace(true);
            gate.open();
            run(std::move(first));
        }
        settle(*model);
        QCOMPARE(loads.count, 2);
        QVERIFY(publishedInLoad.contains(1));
        // Only whitespace changed: the file stays listed, with that reason.
        QCOMPARE(paths(model->worktreeState().changes()), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(model->worktreeState().changes().first().unreadableReason,
                 QStringLiteral("Only whitespace changed"));
        model->setIgnoresWhitespace(false);
        settle(*model);
    }

    void theBranchScopeListsCommitsSinceItsBaseOnly() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("first on topic"));
        repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("second on topic"));
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QVERIFY(model->historyState().commits().isEmpty()); // uncommitted scope
        run(model->setScope(DiffScope::branch));
        QCOMPARE(model->historyState().commits().size(), 2);
        QCOMPARE(model->historyState().commits().first().subject, QStringLiteral("second on topic"));
        QCOMPARE(paths(model->worktreeState().changes()),
                 (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")}));

        const Round round{1, repo.repository().snapshotTree(), QStringLiteral("c"),
                          QDateTime::fromSecsSinceEpoch(1), QStringLiteral("Recorded by you")};
        model->assignRoundView(RoundView::since(round));
        run(model->refresh());
        QVERIFY(model->historyState().commits().isEmpty());
        QVERIFY(model->worktreeState().changes().isEmpty());
    }

    void theBranchScopeWithoutAnyBaseHasNoCommits() {
        TempRepo repo(TempRepo::Options{true, false, {QStringLiteral("--initial-branch=trunk")}});
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(model->branchState().defaultBase(), std::nullopt);
        QCOMPARE(model->reviewState().base(), std::nullopt);
        run(model->setScope(DiffScope::branch));
        QVERIFY(model->historyState().commits().isEmpty());
        QCOMPARE(model->status().errorMessage(), std::nullopt);
    }

    void aLoadErrorGoesWithTheNextGoodLoadButAnOperationsStays() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        run(model->selectWorktree(linked.linked));
        const QString dotGit = linked.linked + QStringLiteral("/.git");
        const QString hidden = dotGit + QStringLiteral(".off");

        rename(dotGit, hidden);
        run(model->refresh());
        QVERIFY(model->status().errorMessage());
        // Outside a repository git reads the diff options as its own and fails.
        QCOMPARE(model->status().loadError(), model->status().errorMessage());
        QVERIFY(!model->worktreeState().isLoading());
        QCOMPARE(model->branchState().branch(),
                 QStringLiteral("feature")); // the last good load's fields stay

        rename(hidden, dotGit);
        run(model->refresh());
        QCOMPARE(model->status().errorMessage(), std::nullopt);
        QCOMPARE(model->status().loadError(), std::nullopt);

        rename(dotGit, hidden);
        QVERIFY(!run(model->runOperation(QStringLiteral("Stage all"), [](const Repository& repository) {
            repository.git.run({QStringLiteral("add"), QStringLiteral("-A")});
        })));
        const std::optional<QString> operationError = model->status().errorMessage();
        QVERIFY(operationError && operationError->startsWith(QStringLiteral("Stage all failed: ")));
        rename(hidden, dotGit);
        run(model->refresh());
        QCOMPARE(model->status().errorMessage(), operationError);
        QCOMPARE(model->status().loadError(), std::nullopt);
    }

    // A folder moved while its window is open is said to be gone, with where it went when that can be told.
    void aRepositoryMovedWhileOpenSaysWhereItWent_data() {
        QTest::addColumn<QString>("move"); // "rename", "elsewhere" or "delete"
        QTest::newRow("renamed beside itself") << QStringLiteral("rename");
        QTest::newRow("moved to another folder") << QStringLiteral("elsewhere");
        QTest::newRow("deleted") << QStringLiteral("delete");
    }
    void aRepositoryMovedWhileOpenSaysWhereItWent() {
        QFETCH(QString, move);
        QTemporaryDir place;
        const QString root = place.filePath(QString::fromUtf8("café repo"));
        QVERIFY(QDir().mkpath(root));
        Git(root).run({QStringLiteral("init"), QStringLiteral("-q")});
        auto model = makeModel(root, watchers);
        run(model->start());
        QCOMPARE(model->status().errorMessage(), std::nullopt);

        QString movedTo;
        if (move == QLatin1String("delete")) {
            QVERIFY(QDir(root).removeRecursively());
        } else {
            movedTo = move == QLatin1String("rename") ? root + QStringLiteral(" 2")
                                                      : place.filePath(QStringLiteral("elsewhere/inside"));
            QVERIFY(QDir().mkpath(QFileInfo(movedTo).path()));
            rename(root, movedTo);
        }
        run(model->refresh());
        const QString gone = QStringLiteral("The folder %1 no longer exists.").arg(root);
        QCOMPARE(model->status().errorMessage(),
                 movedTo.isEmpty() ? gone : gone + QStringLiteral(" It was moved to %1.").arg(movedTo));
    }

    void aCommitMadeOutsideWhileReviewingUncommittedWorkIsNoticed() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "changed\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(model->worktreeState().changes().size(), 1);
        repo.commit(QStringLiteral("outside"));
        run(model->refresh());
        QCOMPARE(model->status().notice(),
                 QStringLiteral("A commit was created. Switch to Branch to keep reading the work."));

        model->status().dismissNotice();
        repo.write(QStringLiteral("a.txt"), "again\n");
        run(model->refresh());
        repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});
        run(model->refresh());
        QVERIFY(model->worktreeState().changes().isEmpty());
        QCOMPARE(model->status().notice(), std::nullopt);
    }

    void aSelectionWhosePartChangedIsDropped() {
        TempRepo repo;
        auto model = startedWithEditsOfAAndB(repo, watchers);
        const PartKey a{QStringLiteral("a.txt"), DiffPart::unstaged};
        const PartKey b{QStringLiteral("b.txt"), DiffPart::unstaged};
        const PartKey unmarked{QStringLiteral("a.txt"), DiffPart::staged};
        model->reviewState().setSelection(
            {{a, {LineRef{0, 1}}}, {b, {LineRef{0, 1}}}, {unmarked, {LineRef{0, 0}}}});
        ReviewStateWriter::setSelectionMarks(
            model->reviewState(),
            {{a, RepositoryModel::partFingerprint(model->worktreeState().changes()[0], DiffPart::unstaged)},
             {b, RepositoryModel::partFingerprint(model->worktreeState().changes()[1], DiffPart::unstaged)}});
        QVERIFY(model->selectionIsCurrent(a));
        QVERIFY(!model->selectionIsCurrent(unmarked));

        repo.write(QStringLiteral("b.txt"), "b3\n");
        run(model->refresh());
        QCOMPARE(model->reviewState().selection().keys(), QList<PartKey>{a});
        QCOMPARE(model->reviewState().selectionMarks().keys(), QList<PartKey>{a});
    }

    void theReviewPartIsFingerprintedOverTheDiffItShows() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "staged\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        const FileChanges stagedOnly = repo.repository().changes(DiffScope::uncommitted).first();
        QVERIFY(!stagedOnly.unstaged);
        QCOMPARE(RepositoryModel::partFingerprint(stagedOnly, DiffPart::review),
                 RepositoryModel::partFingerprint(stagedOnly, DiffPart::staged));
        repo.write(QStringLiteral("a.txt"), "both\n");
        const FileChanges both = repo.repository().changes(DiffScope::uncommitted).first();
        QCOMPARE(RepositoryModel::partFingerprint(both, DiffPart::review),
                 RepositoryModel::partFingerprint(both, DiffPart::unstaged));
        QVERIFY(RepositoryModel::partFingerprint(both, DiffPart::staged) !=
                RepositoryModel::partFingerprint(both, DiffPart::unstaged));
    }

    void conflictsAreCountedAndReadWhereBothSidesHaveText() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("both.txt"), "base\n");
        repo.commitFile(QStringLiteral("gone.txt"), "base\n");
        repo.commitFile(QStringLiteral("latin1.txt"), "base\n");
        repo.branch(QStringLiteral("other"));
        repo.write(QStringLiteral("both.txt"), "ours\n");
        repo.write(QStringLiteral("gone.txt"), "ours\n");
        repo.write(QStringLiteral("latin1.txt"), "ours \xe9\n");
        repo.commit(QStringLiteral("ours"));
        repo.checkout(QStringLiteral("other"));
        repo.write(QStringLiteral("both.txt"), "theirs\n");
        repo.remove(QStringLiteral("gone.txt"));
        repo.write(QStringLiteral("latin1.txt"), "theirs \xe8\n");
        repo.commit(QStringLiteral("theirs"));
        repo.checkout(QStringLiteral("main"));
        try {
            repo.git({QStringLiteral("merge"), QStringLiteral("other")});
        } catch (const GitError&) {
        }

        auto model = makeModel(repo.path(), watchers);
        QSignalSpy sides(&model->historyState(), &HistoryState::conflictSidesChanged);
        run(model->start());
        QCOMPARE(model->worktreeState().conflictCount(), 3);
        QCOMPARE(model->historyState().pendingOperation(), PendingOperation::merge());
        QCOMPARE(model->historyState().conflictTexts().keys(), QStringList{QStringLiteral("both.txt")});
        QCOMPARE(model->historyState().conflictTexts().value(QStringLiteral("both.txt")).hunks().size(), 1);
        const ConflictSides expected = repo.repository().conflictSides(PendingOperation::merge());
        QCOMPARE(model->historyState().conflictSides(), expected);
        QCOMPARE(sides.count(), 1);

        repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
        run(model->refresh());
        QCOMPARE(model->worktreeState().conflictCount(), 0);
        QVERIFY(model->historyState().conflictTexts().isEmpty());
        QCOMPARE(model->historyState().conflictSides(), expected);
        QCOMPARE(model->historyState().pendingOperation(), std::nullopt);
    }

    void aStoppedRebaseShowsItsProgressUntilItEnds() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "base\n");
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("a.txt"), "topic\n");
        repo.commitFile(QStringLiteral("b.txt"), "topic\n");
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("a.txt"), "main\n");
        repo.checkout(QStringLiteral("topic"));
        try {
            repo.git({QStringLiteral("rebase"), QStringLiteral("main")});
        } catch (const GitError&) {
        }
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(model->historyState().pendingOperation(), PendingOperation::rebase());
        QVERIFY(model->historyState().rebaseProgress());
        QCOMPARE(model->historyState().rebaseProgress()->step, 1);
        QCOMPARE(model->historyState().rebaseProgress()->total, 2);
        QVERIFY(model->historyState().rebaseProgress()->stoppedAt);
        QCOMPARE(model->worktreeState().conflictCount(), 1);

        repo.git({QStringLiteral("rebase"), QStringLiteral("--abort")});
        run(model->refresh());
        QCOMPARE(model->historyState().pendingOperation(), std::nullopt);
        QCOMPARE(model->historyState().rebaseProgress(), std::nullopt);
    }

    void theSnapshotCarriesBranchTrackingStashAndRemotes() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        const auto remote = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        repo.write(QStringLiteral("a.txt"), "stashed\n");
        repo.git({QStringLiteral("stash")});
        repo.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(model->branchState().branch(), QStringLiteral("main"));
        QCOMPARE(model->branchState().tracking(),
                 (Repository::Tracking{QStringLiteral("origin/main"), 0, 0}));
        QVERIFY(!model->historyState().canUndoLastCommit()); // no parent, and on the upstream anyway
        QCOMPARE(model->branchState().stashCount(), 1);
        QCOMPARE(model->branchState().remoteNames(), QStringList{QStringLiteral("origin")});
        QVERIFY(model->branchState().usesLFS());
        QCOMPARE(model->historyState().bisect(), std::nullopt);

        repo.remove(QStringLiteral(".gitattributes"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        run(model->refresh());
        QCOMPARE(model->branchState().tracking().ahead, 1);
        QVERIFY(model->historyState().canUndoLastCommit());
        QVERIFY(!model->branchState().usesLFS());
    }
};

CORVASK_TEST_MAIN(RepositoryModelLoadTest)
#include "test_repository_model_load.moc"
