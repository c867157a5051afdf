/*
 * Checks how the model reads a worktree and publishes the result: which signals come, in what
 * order and with which values already in place. Git repositories are brought into a known state,
 * the model is started or refreshed, and small recorders note each publish as a listener would see
 * it. A gate on the thread pool keeps a read from ending while the worktree, the scope or the
 * whitespace setting changes under it. The later tests cover what a load fills in besides the
 * files, such as errors, notices, selections, conflicts, a stopped rebase, tracking and stashes.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/git_pool.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/git/git.h"
#include "kit/git/untracked_reads.h"
#include "model_fixture.h"
#include "support/changes_state_writer.h"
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
    // Reads the list inside the signal, so each entry is what a listener saw then, even if a later
    // publish replaces it. The connection ends with the model.
    explicit PublishedChanges(RepositoryModel& model) {
        QObject::connect(&ChangesState::of(model), &ChangesState::changesChanged, &model,
                         [this, &model] { lists.append(paths(ChangesState::of(model).changes())); });
    }
    QList<QStringList> lists;
};

// Every publish of the changes: their paths, whether their lines were read (all, none or some), the
// lines they count, and whether a load ran and the first had ended.
class PublishedLines {
  public:
    // Writes each publish as one string, so a test can compare the whole course of a load in one
    // go. For example "a.txt names 0 loading=1 loaded=0" is a first load that knows the file but
    // not yet its lines.
    explicit PublishedLines(RepositoryModel& model) {
        QObject::connect(&ChangesState::of(model), &ChangesState::changesChanged, &model, [this, &model] {
            const ChangesState& changes = ChangesState::of(model);
            qsizetype read = 0;
            int counted = 0;
            for (const FileChanges& file : changes.changes()) {
                // linesRead is a flag per file, so the sum is the number of files whose lines are
                // in.
                read += file.linesRead;
                counted += file.additions() + file.deletions();
            }
            const QString lines = read == changes.changes().size() ? QStringLiteral("lines")
                                  : read == 0                      ? QStringLiteral("names")
                                                                   : QStringLiteral("some");
            // The two flags are printed as 0 or 1.
            lists.append(QStringLiteral("%1 %2 %3 loading=%4 loaded=%5")
                             .arg(paths(changes.changes()).join(u','), lines)
                             .arg(counted)
                             .arg(changes.isLoading())
                             .arg(changes.hasLoaded()));
        });
    }
    QStringList lists;
};

// Ends the whole run if the move fails, since the checks after it would then be about a folder
// that never moved. Returns the new path.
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

        // From here to the worktree added below, each step changes something that the model has
        // already read, all of it behind the model, so that one refresh has to bring in
        // everything.
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        // Gives topic a commit with a parent and no upstream, so the last commit can be undone.
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("a.txt"), "stashed\n");
        // The stash takes the edit of a.txt away again, so that file is not among the changes.
        repo.git({QStringLiteral("stash")});
        const auto remote = repo.addBareRemote();
        // Serves twice: it is the one changed file and it makes the repository use LFS.
        repo.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs\n");
        QTemporaryDir outside;
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"),
                  QStringLiteral("-b"), QStringLiteral("side"), outside.filePath(QStringLiteral("side"))});

        // The fields as a listener would find them at the time of the call, in the order of the
        // expected list below.
        const auto fields = [&] {
            return QStringList{paths(ChangesState::of(*model).changes()).join(u','),
                               BranchState::of(*model).branch().value_or(QString()),
                               QString::number(BranchState::of(*model).stashCount()),
                               BranchState::of(*model).remoteNames().join(u','),
                               QString::number(BranchState::of(*model).usesLFS()),
                               QString::number(HistoryState::of(*model).canUndoLastCommit()),
                               QString::number(WorktreeState::of(*model).worktrees().size())};
        };
        // Kept as lists of signals, so the expected number of snapshots follows from their sizes.
        const QList<void (WorktreeState::*)()> worktreeSignals{&WorktreeState::worktreesChanged};
        const QList<void (BranchState::*)()> branchSignals{
            &BranchState::branchChanged, &BranchState::stashCountChanged, &BranchState::remoteNamesChanged,
            &BranchState::usesLFSChanged};
        // Gets one snapshot of all the fields for each signal, whichever it is.
        QList<QStringList> seen;
        QObject::connect(&ChangesState::of(*model), &ChangesState::changesChanged, model.get(),
                         [&] { seen.append(fields()); });
        for (const auto signal : worktreeSignals)
            QObject::connect(&WorktreeState::of(*model), signal, model.get(), [&] { seen.append(fields()); });
        for (const auto signal : branchSignals)
            QObject::connect(&BranchState::of(*model), signal, model.get(), [&] { seen.append(fields()); });
        QObject::connect(&HistoryState::of(*model), &HistoryState::canUndoLastCommitChanged, model.get(),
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
        // Seven signals are expected: the changes, one for the worktrees, four for the branch and
        // the undo flag. Each must come once and find every field at its final value; a field
        // assigned after the first signal would show its old value in that snapshot.
        QCOMPARE(seen, QList<QStringList>(1 + worktreeSignals.size() + branchSignals.size() + 1, loaded));
    }

    // A worktree that shows no list yet lists its names while their lines are read, then the lines;
    // whatever waits for the first load meets them whole, and a later refresh publishes once, so the
    // counts shown never blank.
    void theFirstLoadPublishesTheNamesThenTheirLinesAndARefreshOnce() {
        Linked linked;
        linked.repo.commitFile(QStringLiteral("b.txt"), "b\n");
        // Adds one line to a.txt, the first of the three that are counted below.
        linked.repo.write(QStringLiteral("a.txt"), "a\nmore\n");
        linked.repo.write(QStringLiteral("b.txt"), "b\n");
        // A staged rename with the text unchanged, which counts no lines. The space in this name
        // and the line break in the next one check that paths are not split when git's output is
        // read.
        linked.repo.git({QStringLiteral("mv"), QStringLiteral("b.txt"), QStringLiteral("c d.txt")});
        linked.repo.write(QStringLiteral("new\nline.txt"), "1\n2\n");
        // Prepares the other worktree, which is selected only near the end: one file deleted, with
        // one line.
        QFile::remove(linked.linked + QStringLiteral("/a.txt"));
        auto model = makeModel(linked.repo.path(), watchers);
        PublishedLines published(*model);
        // The branch is named with the names, its upstream only with the lines.
        const BranchState& branch = BranchState::of(*model);
        QStringList branchTold;
        // Also notes how many files are listed when the branch is told, which shows that the list
        // was already assigned by then.
        QObject::connect(&branch, &BranchState::branchChanged, model.get(), [&] {
            branchTold.append(QStringLiteral("%1 upstream read=%2 files=%3")
                                  .arg(branch.branch().value_or(QStringLiteral("detached")))
                                  .arg(branch.trackingRead())
                                  .arg(ChangesState::of(*model).changes().size()));
        });
        // Before the first load neither is known, which is different from a detached HEAD or a
        // branch without an upstream.
        QVERIFY(!branch.branchRead() && !branch.trackingRead());
        run(model->start());
        const QString all = QStringLiteral("a.txt,c d.txt,new\nline.txt");
        // The names come with no lines counted. Then the lines are in: 1 added to a.txt, 0 for the
        // rename and 2 in the new file make 3. Both publishes come before the first load counts as
        // ended.
        QCOMPARE(published.lists, QStringList({all + QStringLiteral(" names 0 loading=1 loaded=0"),
                                               all + QStringLiteral(" lines 3 loading=1 loaded=0")}));
        QVERIFY(ChangesState::of(*model).hasLoaded() && !ChangesState::of(*model).isLoading());
        // One signal only, sent with the three names. The upstream is read later and does not
        // cause a second one.
        QCOMPARE(branchTold, QStringList{QStringLiteral("main upstream read=0 files=3")});
        QVERIFY(branch.trackingRead());

        published.lists.clear();
        linked.repo.write(QStringLiteral("a.txt"), "a\nmore\nstill more\n");
        run(model->refresh());
        // A third added line makes 4. No publish with names only comes before it, so the old
        // counts stay until the new ones are there.
        QCOMPARE(published.lists, QStringList{all + QStringLiteral(" lines 4 loading=1 loaded=1")});
        published.lists.clear();
        run(model->refresh());
        // A refresh that finds the same changes publishes nothing.
        QVERIFY(published.lists.isEmpty());

        // Another worktree shows no list until it is read: its names come first again.
        run(model->selectWorktree(linked.linked));
        // First the old worktree's files are cleared, before any load runs. Then come the names
        // and last the lines, with 1 for the deleted line. loaded stays 1, because the model as a
        // whole has had its first load.
        QCOMPARE(published.lists, QStringList({QStringLiteral(" lines 0 loading=0 loaded=1"),
                                               QStringLiteral("a.txt names 0 loading=1 loaded=1"),
                                               QStringLiteral("a.txt lines 1 loading=1 loaded=1")}));
        QCOMPARE(branchTold.last(), QStringLiteral("feature upstream read=1 files=1"));

        // A scope that lists no names of its own is read whole, once.
        published.lists.clear();
        run(model->setScope(DiffScope::staged));
        // Nothing is staged in this worktree, so the one publish is an empty list.
        QCOMPARE(published.lists, QStringList{QStringLiteral(" lines 0 loading=1 loaded=1")});
    }

    // Names read while the window was built are the first publish of their worktree's first load, and
    // the lines are read afresh after them; another worktree's first load lists its own.
    void namesReadAheadAreShownFirstByTheirWorktreesLoadOnly() {
        Linked linked;
        linked.repo.write(QStringLiteral("a.txt"), "a\nmore\n");
        {
            auto model = makeModel(linked.repo.path(), watchers);
            PublishedLines published(*model);
            model->readChangedNamesAhead();
            // Waits until the names are read, so that the file written next can't be among them.
            gitPool().waitForDone();
            linked.repo.write(QStringLiteral("late.txt"), "late\n");
            run(model->start());
            // late.txt is missing from the first publish, which proves that the names read ahead
            // were used. It is in the second, with 1 line for each file, because the lines come
            // from a new read.
            QCOMPARE(published.lists,
                     QStringList({QStringLiteral("a.txt names 0 loading=1 loaded=0"),
                                  QStringLiteral("a.txt,late.txt lines 2 loading=1 loaded=0")}));
        }
        Linked other;
        other.repo.write(QStringLiteral("root only.txt"), "r\n");
        QFile::remove(other.linked + QStringLiteral("/a.txt"));
        auto model = makeModel(other.repo.path(), watchers);
        PublishedLines published(*model);
        model->readChangedNamesAhead();
        // Moves the selection without a load, so start() finds names that were read for a worktree
        // it is no longer showing.
        WorktreeStateWriter::setSelectedPath(WorktreeState::of(*model), other.linked);
        run(model->start());
        // "root only.txt" would be here if the names read for the main worktree had been used.
        QCOMPARE(published.lists, QStringList({QStringLiteral("a.txt names 0 loading=1 loaded=0"),
                                               QStringLiteral("a.txt lines 1 loading=1 loaded=0")}));
    }

    // A read started before the model, for the folder an opening guessed to be the root, is the model's
    // read ahead when the guess was right; a read of another folder is dropped for the model's own.
    void namesReadBeforeTheModelAreTakenForItsWorktreeOnly() {
        Linked linked;
        linked.repo.write(QStringLiteral("a.txt"), "a\nmore\n");
        {
            // Started with only a folder, before there is a model that could own the read.
            ChangedNamesAhead guessed =
                ChangedNamesAhead::start(linked.repo.path(), std::make_shared<UntrackedReads>());
            gitPool().waitForDone();
            linked.repo.write(QStringLiteral("late.txt"), "late\n");
            auto model = makeModel(linked.repo.path(), watchers);
            PublishedLines published(*model);
            // Handed over before the model is asked to read ahead, so that the next call finds a
            // read for its own folder and can keep it.
            model->takeChangedNamesAhead(std::move(guessed));
            model->readChangedNamesAhead();
            run(model->start());
            // If the model had read the names again, late.txt would already be in the first
            // publish.
            QCOMPARE(published.lists,
                     QStringList({QStringLiteral("a.txt names 0 loading=1 loaded=0"),
                                  QStringLiteral("a.txt,late.txt lines 2 loading=1 loaded=0")}));
        }
        Linked other;
        other.repo.write(QStringLiteral("root only.txt"), "r\n");
        QFile::remove(other.linked + QStringLiteral("/a.txt"));
        // A guess that is wrong for the model below: it reads the linked worktree, while the model
        // is made for the main one.
        ChangedNamesAhead wrong = ChangedNamesAhead::start(other.linked, std::make_shared<UntrackedReads>());
        auto model = makeModel(other.repo.path(), watchers);
        PublishedLines published(*model);
        model->takeChangedNamesAhead(std::move(wrong));
        model->readChangedNamesAhead();
        run(model->start());
        // The names are the main worktree's own; the a.txt deleted in the linked one never shows.
        QCOMPARE(published.lists, QStringList({QStringLiteral("root only.txt names 0 loading=1 loaded=0"),
                                               QStringLiteral("root only.txt lines 1 loading=1 loaded=0")}));
    }

    void aWorktreeSwitchDuringTheReadDropsItsResult() {
        Linked linked;
        linked.repo.write(QStringLiteral("main-only.txt"), "x\n");
        QFile::remove(linked.linked + QStringLiteral("/a.txt"));
        auto model = makeModel(linked.repo.path(), watchers);
        // Lists the worktrees without loading changes, so the linked one is known when it is
        // selected below.
        run(model->reloadWorktrees());
        LoadCounter loads(*model);
        PublishedChanges published(*model);
        // Declared outside the block, because the switch is still unfinished when the gate goes
        // and is waited for afterwards.
        QCoro::Task<> switching;
        {
            // Holds the pool so that the first read is sure to be still under way when the
            // selection changes.
            PoolGate gate;
            QCoro::Task<> first = model->refresh();
            QVERIFY(ChangesState::of(*model).isLoading());
            switching = model->selectWorktree(linked.linked);
            // Has to come before the wait: with the gate closed the first load could not end.
            gate.open();
            run(std::move(first));
        }
        run(std::move(switching));
        // One load for the read that was dropped and one for the worktree now selected.
        QCOMPARE(loads.count, 2);
        QVERIFY(!ChangesState::of(*model).isLoading());
        // The main worktree's file must not appear even for a moment, so every publish is checked
        // and not just the last.
        for (const QStringList& list : published.lists)
            QVERIFY2(!list.contains(QStringLiteral("main-only.txt")), qPrintable(list.join(u',')));
        QCOMPARE(paths(ChangesState::of(*model).changes()), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.linked);
    }

    void aScopeChangeDuringTheReadDropsItsResult() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("a.txt"), "unstaged\n");
        repo.write(QStringLiteral("b.txt"), "staged\n");
        // Leaves a.txt changed but not staged and b.txt staged, so the two scopes list different
        // files.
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
        // One publish, from the staged read. The read it replaced would have listed a.txt as well.
        QCOMPARE(published.lists, QList<QStringList>{QStringList{QStringLiteral("b.txt")}});
        QVERIFY(ChangesState::of(*model).changesAreCurrent());
    }

    void aWhitespaceChangeDuringALoadLoadsAgainWithoutDroppingIt() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a b\n");
        repo.write(QStringLiteral("a.txt"), "a  b\n");
        auto model = makeModel(repo.path(), watchers);
        // Set to false and settled first, so that setting it to true during the load below is a
        // real change.
        model->setIgnoresWhitespace(false);
        settle(*model);
        // Empties the list directly, so that the first load has something new to publish and can
        // be told apart from the second.
        ChangesStateWriter::setChanges(ChangesState::of(*model), {});
        LoadCounter loads(*model);
        // For each publish, how many loads had been counted by then.
        QList<int> publishedInLoad;
        QObject::connect(&ChangesState::of(*model), &ChangesState::changesChanged, model.get(),
                         [&] { publishedInLoad.append(loads.count); });
        {
            PoolGate gate;
            QCoro::Task<> first = model->refresh();
            // Unlike a change of worktree or scope, this leaves the running read valid: its result
            // is shown and another load follows.
            model->setIgnoresWhitespace(true);
            gate.open();
            run(std::move(first));
        }
        settle(*model);
        QCOMPARE(loads.count, 2);
        // A 1 means that something was published before the second load was counted, so the first
        // result was not thrown away.
        QVERIFY(publishedInLoad.contains(1));
        // Only whitespace changed: the file stays listed, with that reason.
        QCOMPARE(paths(ChangesState::of(*model).changes()), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(ChangesState::of(*model).changes().first().unreadableReason,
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
        QVERIFY(HistoryState::of(*model).commits().isEmpty()); // uncommitted scope
        run(model->setScope(DiffScope::branch));
        // The commit on main is the base and is not listed. The two on topic are, newest first.
        QCOMPARE(HistoryState::of(*model).commits().size(), 2);
        QCOMPARE(HistoryState::of(*model).commits().first().subject, QStringLiteral("second on topic"));
        QCOMPARE(paths(ChangesState::of(*model).changes()),
                 (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt")}));

        // A round recorded from the files as they are now, so nothing has changed since it.
        const Round round{1, repo.repository().snapshotTree(), QStringLiteral("c"),
                          QDateTime::fromSecsSinceEpoch(1), QStringLiteral("Recorded by you")};
        // Seen since a round, the branch scope lists no commits, although topic still has its two,
        // and no files, because the round's tree equals the current one.
        model->assignRoundView(RoundView::since(round));
        run(model->refresh());
        QVERIFY(HistoryState::of(*model).commits().isEmpty());
        QVERIFY(ChangesState::of(*model).changes().isEmpty());
    }

    void theBranchScopeWithoutAnyBaseHasNoCommits() {
        // The first branch is called trunk and there is no main, so no default base is found.
        TempRepo repo(TempRepo::Options{true, false, {QStringLiteral("--initial-branch=trunk")}});
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(BranchState::of(*model).defaultBase(), std::nullopt);
        QCOMPARE(ReviewState::of(*model).base(), std::nullopt);
        // A missing base is an ordinary state here: the list is empty and no error is shown.
        run(model->setScope(DiffScope::branch));
        QVERIFY(HistoryState::of(*model).commits().isEmpty());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
    }

    void aLoadErrorGoesWithTheNextGoodLoadButAnOperationsStays() {
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        run(model->selectWorktree(linked.linked));
        // In a linked worktree .git is a small file that points to the repository. Renaming it
        // cuts this worktree off and leaves the repository whole.
        const QString dotGit = linked.linked + QStringLiteral("/.git");
        const QString hidden = dotGit + QStringLiteral(".off");

        rename(dotGit, hidden);
        run(model->refresh());
        QVERIFY(OperationStatus::of(*model).errorMessage());
        // Outside a repository git reads the diff options as its own and fails.
        QCOMPARE(OperationStatus::of(*model).loadError(), OperationStatus::of(*model).errorMessage());
        QVERIFY(!ChangesState::of(*model).isLoading());
        QCOMPARE(BranchState::of(*model).branch(),
                 QStringLiteral("feature")); // the last good load's fields stay

        rename(hidden, dotGit);
        run(model->refresh());
        // A load that succeeds takes back the message of the load that failed, without the user
        // dismissing it.
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).loadError(), std::nullopt);

        rename(dotGit, hidden);
        // Fails for the same reason, but as something the user asked for, so its message carries
        // the label of the operation.
        QVERIFY(!run(model->runOperation(QStringLiteral("Stage all"), [](const Repository& repository) {
            repository.git.run({QStringLiteral("add"), QStringLiteral("-A")});
        })));
        const std::optional<QString> operationError = OperationStatus::of(*model).errorMessage();
        QVERIFY(operationError && operationError->startsWith(QStringLiteral("Stage all failed: ")));
        rename(hidden, dotGit);
        run(model->refresh());
        // The refresh succeeds and still leaves this message alone: it did not come from a load,
        // which loadError being empty shows.
        QCOMPARE(OperationStatus::of(*model).errorMessage(), operationError);
        QCOMPARE(OperationStatus::of(*model).loadError(), std::nullopt);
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
        // A space and a letter outside ASCII, so the path must come through unharmed in the
        // message.
        const QString root = place.filePath(QString::fromUtf8("café repo"));
        QVERIFY(QDir().mkpath(root));
        Git(root).run({QStringLiteral("init"), QStringLiteral("-q")});
        auto model = makeModel(root, watchers);
        run(model->start());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);

        // Stays empty for the deleted folder, which selects the shorter message below.
        QString movedTo;
        if (move == QLatin1String("delete")) {
            QVERIFY(QDir(root).removeRecursively());
        } else {
            // Either the same parent folder with " 2" added to the name, or a new name inside
            // another folder.
            movedTo = move == QLatin1String("rename") ? root + QStringLiteral(" 2")
                                                      : place.filePath(QStringLiteral("elsewhere/inside"));
            // Renaming does not make folders, so the parent of the target has to be there first.
            QVERIFY(QDir().mkpath(QFileInfo(movedTo).path()));
            rename(root, movedTo);
        }
        run(model->refresh());
        // The message names the path the window was opened with; the new place is added only when
        // the folder was moved and not deleted.
        const QString gone = QStringLiteral("The folder %1 no longer exists.").arg(root);
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 movedTo.isEmpty() ? gone : gone + QStringLiteral(" It was moved to %1.").arg(movedTo));
    }

    void aCommitMadeOutsideWhileReviewingUncommittedWorkIsNoticed() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "changed\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(ChangesState::of(*model).changes().size(), 1);
        // Commits the edit behind the model, so the change disappears from the uncommitted scope
        // while the work still exists on the branch.
        repo.commit(QStringLiteral("outside"));
        run(model->refresh());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("A commit was created. Switch to Branch to keep reading the work."));

        OperationStatus::of(*model).dismissNotice();
        repo.write(QStringLiteral("a.txt"), "again\n");
        run(model->refresh());
        // Empties the list again, this time by throwing the edit away. HEAD hasn't moved, so an
        // empty list alone must not be taken for a commit.
        repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("a.txt")});
        run(model->refresh());
        QVERIFY(ChangesState::of(*model).changes().isEmpty());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
    }

    void aSelectionWhosePartChangedIsDropped() {
        TempRepo repo;
        auto model = startedWithEditsOfAAndB(repo, watchers);
        const PartKey a{QStringLiteral("a.txt"), DiffPart::unstaged};
        const PartKey b{QStringLiteral("b.txt"), DiffPart::unstaged};
        const PartKey unmarked{QStringLiteral("a.txt"), DiffPart::staged};
        // Selects lines in three parts, of which only the first two get a mark below.
        ReviewState::of(*model).setSelection(
            {{a, {LineRef{0, 1}}}, {b, {LineRef{0, 1}}}, {unmarked, {LineRef{0, 0}}}});
        // A mark is the fingerprint of the part at the time of the selection. The changes are in
        // path order, so index 0 is a.txt and index 1 is b.txt.
        ReviewStateWriter::setSelectionMarks(
            ReviewState::of(*model),
            {{a, RepositoryModel::partFingerprint(ChangesState::of(*model).changes()[0], DiffPart::unstaged)},
             {b,
              RepositoryModel::partFingerprint(ChangesState::of(*model).changes()[1], DiffPart::unstaged)}});
        QVERIFY(model->selectionIsCurrent(a));
        // A selection without a mark has nothing to be compared with and counts as out of date.
        QVERIFY(!model->selectionIsCurrent(unmarked));

        // Changes the diff of b.txt, so its fingerprint no longer matches the mark. a.txt is left
        // as it was.
        repo.write(QStringLiteral("b.txt"), "b3\n");
        run(model->refresh());
        // Both b.txt and the unmarked part are dropped, and the marks go with their selections, so
        // the two maps keep the same keys.
        QCOMPARE(ReviewState::of(*model).selection().keys(), QList<PartKey>{a});
        QCOMPARE(ReviewState::of(*model).selectionMarks().keys(), QList<PartKey>{a});
    }

    void theReviewPartIsFingerprintedOverTheDiffItShows() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "staged\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        // Read straight from the repository; the fingerprint is a static function and needs no
        // model.
        const FileChanges stagedOnly = repo.repository().changes(DiffScope::uncommitted).first();
        QVERIFY(!stagedOnly.unstaged);
        // With nothing unstaged, the review part shows the staged diff and has to share its
        // fingerprint.
        QCOMPARE(RepositoryModel::partFingerprint(stagedOnly, DiffPart::review),
                 RepositoryModel::partFingerprint(stagedOnly, DiffPart::staged));
        // Written over the staged text without staging it, so the file now has a diff in both
        // parts.
        repo.write(QStringLiteral("a.txt"), "both\n");
        const FileChanges both = repo.repository().changes(DiffScope::uncommitted).first();
        // Once there is an unstaged diff, the review part goes by that one.
        QCOMPARE(RepositoryModel::partFingerprint(both, DiffPart::review),
                 RepositoryModel::partFingerprint(both, DiffPart::unstaged));
        // The two diffs must differ in their fingerprints, or the comparison above would hold
        // whichever one was used.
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
        // The byte e9 before a line break is not valid UTF-8, so this side can't be read as text.
        // The other branch does the same with e8.
        repo.write(QStringLiteral("latin1.txt"), "ours \xe9\n");
        repo.commit(QStringLiteral("ours"));
        repo.checkout(QStringLiteral("other"));
        repo.write(QStringLiteral("both.txt"), "theirs\n");
        // Removed on one side and edited on the other: a conflict in which one side has no text at
        // all.
        repo.remove(QStringLiteral("gone.txt"));
        repo.write(QStringLiteral("latin1.txt"), "theirs \xe8\n");
        repo.commit(QStringLiteral("theirs"));
        repo.checkout(QStringLiteral("main"));
        // The merge is meant to stop at its conflicts. Git then reports failure, which the fixture
        // throws, and the checks below are made on the state it leaves.
        try {
            repo.git({QStringLiteral("merge"), QStringLiteral("other")});
        } catch (const GitError&) {
        }

        auto model = makeModel(repo.path(), watchers);
        // Attached before start(), so the count below covers the first load.
        QSignalSpy sides(&HistoryState::of(*model), &HistoryState::conflictSidesChanged);
        run(model->start());
        // All three files count as conflicts, but only both.txt has readable text on both sides
        // and so gets hunks to resolve.
        QCOMPARE(ChangesState::of(*model).conflictCount(), 3);
        QCOMPARE(HistoryState::of(*model).pendingOperation(), PendingOperation::merge());
        QCOMPARE(HistoryState::of(*model).conflictTexts().keys(), QStringList{QStringLiteral("both.txt")});
        QCOMPARE(HistoryState::of(*model).conflictTexts().value(QStringLiteral("both.txt")).hunks().size(),
                 1);
        const ConflictSides expected = repo.repository().conflictSides(PendingOperation::merge());
        QCOMPARE(HistoryState::of(*model).conflictSides(), expected);
        QCOMPARE(sides.count(), 1);

        repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
        run(model->refresh());
        QCOMPARE(ChangesState::of(*model).conflictCount(), 0);
        QVERIFY(HistoryState::of(*model).conflictTexts().isEmpty());
        // The names of the two sides stay after the merge is aborted, although no conflict is left
        // that would use them.
        QCOMPARE(HistoryState::of(*model).conflictSides(), expected);
        QCOMPARE(HistoryState::of(*model).pendingOperation(), std::nullopt);
    }

    void aStoppedRebaseShowsItsProgressUntilItEnds() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "base\n");
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("topic")});
        // Changes the line that main changes too, so the first of the two replayed commits is the
        // one that stops.
        repo.commitFile(QStringLiteral("a.txt"), "topic\n");
        repo.commitFile(QStringLiteral("b.txt"), "topic\n");
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("a.txt"), "main\n");
        repo.checkout(QStringLiteral("topic"));
        // Expected to stop at the conflict, which reaches the test as an exception.
        try {
            repo.git({QStringLiteral("rebase"), QStringLiteral("main")});
        } catch (const GitError&) {
        }
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(HistoryState::of(*model).pendingOperation(), PendingOperation::rebase());
        QVERIFY(HistoryState::of(*model).rebaseProgress());
        // Two commits are to be replayed and the first one is in conflict, so this is step 1 of 2.
        QCOMPARE(HistoryState::of(*model).rebaseProgress()->step, 1);
        QCOMPARE(HistoryState::of(*model).rebaseProgress()->total, 2);
        QVERIFY(HistoryState::of(*model).rebaseProgress()->stoppedAt);
        QCOMPARE(ChangesState::of(*model).conflictCount(), 1);

        repo.git({QStringLiteral("rebase"), QStringLiteral("--abort")});
        run(model->refresh());
        QCOMPARE(HistoryState::of(*model).pendingOperation(), std::nullopt);
        // Progress belongs to a rebase under way and goes with it; an old step must not stay on
        // show.
        QCOMPARE(HistoryState::of(*model).rebaseProgress(), std::nullopt);
    }

    void theSnapshotCarriesBranchTrackingStashAndRemotes() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        const auto remote = repo.addBareRemote();
        // The -u makes origin/main the upstream, and both are at the same commit, hence 0 ahead
        // and 0 behind.
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        repo.write(QStringLiteral("a.txt"), "stashed\n");
        // Stashed and not committed, so main stays level with its upstream.
        repo.git({QStringLiteral("stash")});
        repo.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("main"));
        QCOMPARE(BranchState::of(*model).tracking(),
                 (Repository::Tracking{QStringLiteral("origin/main"), 0, 0}));
        QVERIFY(!HistoryState::of(*model).canUndoLastCommit()); // no parent, and on the upstream anyway
        QCOMPARE(BranchState::of(*model).stashCount(), 1);
        QCOMPARE(BranchState::of(*model).remoteNames(), QStringList{QStringLiteral("origin")});
        QVERIFY(BranchState::of(*model).usesLFS());
        QCOMPARE(HistoryState::of(*model).bisect(), std::nullopt);

        repo.remove(QStringLiteral(".gitattributes"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        run(model->refresh());
        // The new commit has not been pushed, so main is 1 ahead.
        QCOMPARE(BranchState::of(*model).tracking().ahead, 1);
        // Now HEAD has a parent and is not on the upstream, the two things that were in the way
        // before.
        QVERIFY(HistoryState::of(*model).canUndoLastCommit());
        // The attributes file is gone, and the refresh takes the flag back instead of keeping what
        // it once found.
        QVERIFY(!BranchState::of(*model).usesLFS());
    }
};

CORVASK_TEST_MAIN(RepositoryModelLoadTest)
#include "test_repository_model_load.moc"
