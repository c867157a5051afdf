/*
 * Creates and removes worktrees through the model on real repositories, then looks at the folders,
 * the branches and the model's state. A successful creation ends with the new worktree selected; a
 * failed one returns false, keeps the selection and sets an error. Removal has two stages:
 * checkRemoval() reports what stands in the way, and removeWorktree() checks again before it
 * deletes. Review notes belong to a worktree's path, so they count in the first stage and go with
 * the folder in the second.
 */
#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "kit/review/review_note.h"
#include "kit/review/review_store.h"
#include "kit/temporary_item.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/review_state_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A folder that a test makes beside its repository, removed with the guard.
struct Beside {
    QString path;
    ~Beside() { removeTemporaryItem(path); }
};

// The marker keeps a file that cannot be opened apart from an empty one, and shows up in the
// failed comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Compares paths as plain text, so the caller must pass the form that the model lists. The entry
// is returned as a copy, which stays usable after the worktree is gone from the list.
std::optional<Worktree> listed(const RepositoryModel& model, const QString& path) {
    for (const Worktree& worktree : WorktreeState::of(model).worktrees())
        if (worktree.path == path) return worktree;
    return std::nullopt;
}

} // namespace

class RepositoryModelWorktreeOpsTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // The folder is the root's path, a dash and the branch, with a slash, space or tab in the
    // branch turned into a dash. An empty branch becomes "work", and a slash at the end of the
    // root is dropped first.
    void foldersSitBesideTheRoot_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("folder");
        QTest::newRow("slash and space") << "/src/app"
                                         << "feature/x y"
                                         << "/src/app-feature-x-y";
        QTest::newRow("the example") << "/src/app"
                                     << "feature/login page"
                                     << "/src/app-feature-login-page";
        QTest::newRow("empty") << "/src/app"
                               << ""
                               << "/src/app-work";
        QTest::newRow("root with a trailing slash") << "/src/app/"
                                                    << "b"
                                                    << "/src/app-b";
        QTest::newRow("a tab") << "/src/app"
                               << "a\tb"
                               << "/src/app-a-b";
    }
    void foldersSitBesideTheRoot() {
        QFETCH(QString, root);
        QFETCH(QString, branch);
        QFETCH(QString, folder);
        QCOMPARE(RepositoryModel::worktreeFolder(root, branch), folder);
    }

    void placesHaveRawValues() {
        using Place = RepositoryModel::NewBranchPlace;
        // Each place must survive the way to its raw text and back. A text that matches none, such
        // as the capitalised one below, gives nullopt and not some default place.
        for (const Place place : {Place::worktree, Place::here, Place::nowhere})
            QCOMPARE(RepositoryModel::newBranchPlace(RepositoryModel::rawValue(place)), place);
        QCOMPARE(RepositoryModel::rawValue(Place::nowhere), QStringLiteral("nowhere"));
        QCOMPARE(RepositoryModel::newBranchPlace(QStringLiteral("Here")), std::nullopt);
    }

    void creatingAWorktreeShowsIt() {
        Linked linked;
        // Remembered before the second commit, so that a worktree based on it can be told from one
        // made at HEAD.
        const QString first = linked.repo.head();
        linked.repo.commitFile(QStringLiteral("b.txt"), "b\n");
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        // Records each change of the operation label, with "-" for none. The comparison below thus
        // also fails if the label is set twice or if selecting the new worktree adds one of its
        // own.
        QStringList labels;
        connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, model.get(), [&] {
            labels.append(OperationStatus::of(*model).operation().value_or(QStringLiteral("-")));
        });

        // No base: at HEAD. The path's trailing slash and "." still find the entry.
        const QString plain = linked.beside(QStringLiteral("plain"));
        QVERIFY(
            run(model->createWorktree(QStringLiteral("plain"), plain + QStringLiteral("/./"), std::nullopt)));
        QCOMPARE(labels, (QStringList{QStringLiteral("Create worktree"), QStringLiteral("-")}));
        QCOMPARE(WorktreeState::of(*model).selectedPath(), plain);
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("plain"));
        QVERIFY(BranchState::of(*model).branches().contains(QStringLiteral("plain")));
        // Read by git in the new folder, so it checks the worktree itself and not just what the
        // model says about it.
        QCOMPARE(Repository(plain).git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed(),
                 linked.repo.head());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);

        const QString based = linked.beside(QStringLiteral("based"));
        QVERIFY(run(model->createWorktree(QStringLiteral("based"), based, first)));
        QCOMPARE(WorktreeState::of(*model).selectedPath(), based);
        QCOMPARE(Repository(based).git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed(),
                 first);

        // git refuses a folder that holds files: nothing else changes.
        QVERIFY(!run(model->createWorktree(QStringLiteral("again"), plain, std::nullopt)));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Could not create the worktree: ")));
        QVERIFY(OperationStatus::of(*model).errorMessage()->contains(QStringLiteral("already exists")));
        QCOMPARE(WorktreeState::of(*model).selectedPath(), based);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        settle(*model);
    }

    void creatingAWorktreeForABranch() {
        Linked linked;
        linked.repo.branch(QStringLiteral("topic/one"));
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        // Names the folder before the model makes it, so that it is removed even if a check below
        // fails and returns early. The slash in topic/one becomes a dash in the folder's name.
        Beside folder{linked.repo.path() + QStringLiteral("-topic-one")};
        QVERIFY(run(model->createWorktreeForBranch(QStringLiteral("topic/one"))));
        QCOMPARE(WorktreeState::of(*model).selectedPath(), folder.path);
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("topic/one"));

        // Checked out elsewhere already.
        Beside feature{linked.repo.path() + QStringLiteral("-feature")};
        // Git lets a branch be checked out in one worktree at a time, and the linked worktree
        // already has feature.
        QVERIFY(!run(model->createWorktreeForBranch(QStringLiteral("feature"))));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Could not create the worktree: ")));
        QCOMPARE(WorktreeState::of(*model).selectedPath(), folder.path);
        settle(*model);
    }

    // A file is copied when git ignores it and .worktreeinclude matches it, and when the new
    // worktree has nothing of its own in that place. The files below each miss or meet one of
    // these conditions.
    void onlyIgnoredIncludedFilesAreCopiedAndNothingLeavesTheWorktree() {
        TempRepo repo;
        QTemporaryDir elsewhere;
        repo.write(QStringLiteral(".gitignore"), "*.env\nnode_modules/\ndir/\n");
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // The base tracks keep.env and a link dir -> elsewhere; the main branch drops both.
        repo.write(QStringLiteral("keep.env"), "from the branch\n");
        // Forced, because .gitignore covers the file and a plain add would refuse it.
        repo.git({QStringLiteral("add"), QStringLiteral("--force"), QStringLiteral("keep.env")});
        QVERIFY(QFile::link(elsewhere.path(), repo.file(QStringLiteral("dir"))));
        repo.git({QStringLiteral("add"), QStringLiteral("--force"), QStringLiteral("dir")});
        repo.commit(QStringLiteral("base"));
        const QString base = repo.head();
        // --cached takes both out of the index but leaves them on disk, so in the main worktree
        // they are untracked from here on.
        repo.git({QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("--cached"),
                  QStringLiteral("keep.env"), QStringLiteral("dir")});
        repo.commit(QStringLiteral("drop"));
        // The link has to go before dir/x.env is written. Otherwise the write would follow it into
        // elsewhere, and the check that elsewhere is empty would fail for the wrong reason.
        repo.remove(QStringLiteral("dir"));
        repo.write(QStringLiteral("keep.env"), "from main\n");
        repo.write(QStringLiteral("dir/x.env"), "x\n");
        repo.write(QStringLiteral("secret.env"), "secret\n");
        repo.write(QStringLiteral("deep/er/deep.env"), "deep\n");
        repo.write(QStringLiteral("node_modules/m/index.js"), "m\n");
        repo.write(QStringLiteral("notes.txt"), "untracked, not ignored\n");
        // The target is relative, so a copy of the link points to the secret.env beside the copy.
        QVERIFY(QFile::link(QStringLiteral("secret.env"), repo.file(QStringLiteral("link.env"))));
        // notes.txt is matched here but not ignored by git; node_modules is ignored but not
        // matched here. Neither may be copied.
        repo.write(QStringLiteral(".worktreeinclude"), "*.env\nnotes.txt\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        QTemporaryDir beside;
        const QString made = beside.path() + QStringLiteral("/made");
        QVERIFY(run(model->createWorktree(QStringLiteral("new"), made, base)));
        QCOMPARE(readFile(made + QStringLiteral("/secret.env")), QByteArray("secret\n"));
        QCOMPARE(readFile(made + QStringLiteral("/deep/er/deep.env")), QByteArray("deep\n"));
        // The base's checkout has already put its own keep.env there, and the main worktree's
        // version must not overwrite it.
        QCOMPARE(readFile(made + QStringLiteral("/keep.env")), QByteArray("from the branch\n"));
        // The link is copied as a link, and it leads to the new worktree's file, not back to the
        // main one.
        QCOMPARE(QFileInfo(made + QStringLiteral("/link.env")).symLinkTarget(),
                 QFileInfo(made + QStringLiteral("/secret.env")).absoluteFilePath());
        QVERIFY(QFileInfo(made + QStringLiteral("/link.env")).isSymLink());
        QVERIFY(!QFileInfo::exists(made + QStringLiteral("/notes.txt")));
        QVERIFY(!QFileInfo::exists(made + QStringLiteral("/node_modules")));
        // In the new worktree dir is the base's link to elsewhere. Copying dir/x.env to the same
        // path would write through it to a folder outside the worktree, so that file is left out.
        QVERIFY(QFileInfo(made + QStringLiteral("/dir")).isSymLink());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QCOMPARE(WorktreeState::of(*model).selectedPath(), made);

        // Without an include file no listing runs and nothing is copied.
        repo.remove(QStringLiteral(".worktreeinclude"));
        const QString bare = beside.path() + QStringLiteral("/bare");
        QVERIFY(run(model->createWorktree(QStringLiteral("bare"), bare, std::nullopt)));
        QVERIFY(!QFileInfo::exists(bare + QStringLiteral("/secret.env")));
        settle(*model);
    }

    // A check result holds the reason that blocks the removal or nullopt, whether the branch
    // counts as merged, and the number of open notes on that worktree.
    void removalIsCheckedForEachBlocker() {
        Linked linked;
        linked.repo.git(
            {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("x"), QStringLiteral("/x")});
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        QCOMPARE(BranchState::of(*model).defaultBase(), QStringLiteral("main"));
        const Worktree main = *listed(*model, linked.repo.path());
        Worktree feature = *listed(*model, linked.linked);

        ReviewRecord record = ReviewState::of(*model).record();
        // Three notes on the linked worktree and one on the main one. The third is set to resolved
        // and no longer counts, which leaves 2 and 1 in the results below.
        record.notes = {
            ReviewNote::make(linked.linked, QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, {}, {}, {}),
            ReviewNote::make(linked.linked, QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, {}, {}, {}),
            ReviewNote::make(linked.linked, QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, {}, {}, {}),
            ReviewNote::make(linked.repo.path(), QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, {}, {},
                             {})};
        record.notes[2].status = ReviewNote::Status::resolved;
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);

        using Check = RepositoryModel::RemovalCheck;
        QCOMPARE(run(model->checkRemoval(main)),
                 (Check{QStringLiteral("The main worktree cannot be removed."), false, 1}));
        // feature has no commit of its own yet, so main already contains it and it counts as
        // merged.
        QCOMPARE(run(model->checkRemoval(feature)), (Check{std::nullopt, true, 2}));
        QFile untracked(linked.linked + QStringLiteral("/new.txt"));
        QVERIFY(untracked.open(QIODevice::WriteOnly));
        untracked.close();
        const Check dirty{
            QStringLiteral("This worktree has uncommitted or untracked files. Commit, stash, or discard "
                           "them first."),
            false, 2};
        QCOMPARE(run(model->checkRemoval(feature)), dirty);
        // Committing the file makes the folder clean again, but main lacks the commit: nothing
        // blocks the removal, and the branch is no longer merged.
        Repository(linked.linked).git.run({QStringLiteral("add"), QStringLiteral("new.txt")});
        Repository(linked.linked)
            .git.run({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                      QStringLiteral("n")});
        QCOMPARE(run(model->checkRemoval(feature)), (Check{std::nullopt, false, 2}));
        // Clears the branch in this copy only; the folder is still on feature. With no branch
        // named there is none to call merged, and feature still holds the commits, so nothing
        // blocks.
        feature.branch = std::nullopt;
        QCOMPARE(run(model->checkRemoval(feature)), (Check{std::nullopt, false, 2}));
        // A detached worktree whose own commits no branch holds would lose them with its HEAD.
        Repository(linked.linked)
            .git.run({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        // Detached at feature's tip, the worktree has no commit that the branch lacks, so it may
        // still go.
        QCOMPARE(run(model->checkRemoval(feature)), (Check{std::nullopt, false, 2}));
        // This commit is reachable from the detached HEAD alone. It is empty, so the folder stays
        // clean and the reason can only be the commit.
        Repository(linked.linked)
            .git.run({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                      QStringLiteral("-m"), QStringLiteral("only here")});
        QCOMPARE(run(model->checkRemoval(feature)),
                 (Check{QStringLiteral("This worktree has commits that are on no branch. Create a branch for "
                                       "them first."),
                        false, 2}));
        // A tag keeps the commit reachable as well as a branch would, so the blocker goes away.
        Repository(linked.linked).git.run({QStringLiteral("tag"), QStringLiteral("kept")});
        QCOMPARE(run(model->checkRemoval(feature)), (Check{std::nullopt, false, 2}));
        // A folder git cannot read counts as clean, and its branch as not merged.
        Worktree gone;
        gone.path = linked.beside(QStringLiteral("gone"));
        gone.branch = QStringLiteral("main");
        QCOMPARE(run(model->checkRemoval(gone)), (Check{std::nullopt, false, 0}));
        settle(*model);
    }

    void removingAWorktree() {
        Linked linked;
        const QString other = linked.beside(QStringLiteral("other"));
        linked.addWorktree(other, QStringLiteral("other"));
        // An empty commit leaves the worktree clean but makes its branch unmerged, so the folder
        // can be removed while the branch cannot be deleted the ordinary way.
        Repository(other).git.run({QStringLiteral("commit"), QStringLiteral("--quiet"),
                                   QStringLiteral("--allow-empty"), QStringLiteral("-m"),
                                   QStringLiteral("unmerged")});
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        // Shows the linked worktree first, so that removing the other one tests a removal that
        // must not move the selection.
        run(model->selectWorktree(linked.linked));
        ReviewRecord record = ReviewState::of(*model).record();
        record.notes = {
            ReviewNote::make(linked.linked, QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, {}, {}, {})};
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);

        // The re-check refuses a worktree that got a file after the sheet looked.
        QFile late(other + QStringLiteral("/late.txt"));
        QVERIFY(late.open(QIODevice::WriteOnly));
        late.close();
        // The flag asks for the branch to be deleted too. The refusal happens before anything is
        // deleted, so the entry is still listed afterwards.
        run(model->removeWorktree(*listed(*model, other), true));
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 QStringLiteral("Could not remove the worktree: This worktree has uncommitted or "
                                "untracked files. Commit, stash, or discard them first."));
        QVERIFY(listed(*model, other));
        QFile::remove(other + QStringLiteral("/late.txt"));

        // Another worktree, its unmerged branch kept: the removal still completes.
        OperationStatus::of(*model).dismissErrorMessage();
        run(model->removeWorktree(*listed(*model, other), true));
        QVERIFY(!listed(*model, other));
        QVERIFY(!QFileInfo::exists(other));
        // A branch that could not be deleted is reported as an error although the worktree is
        // gone, so an error message here does not mean that the removal failed.
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Removed the worktree, but kept the branch other: ")));
        QVERIFY(
            !linked.repo.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("other")})
                 .isEmpty());
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.linked);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);

        // The shown worktree: its merged branch goes, its notes go, and the main worktree is shown.
        OperationStatus::of(*model).dismissErrorMessage();
        run(model->removeWorktree(*listed(*model, linked.linked), true));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        // The selected folder no longer exists, so the selection falls back to the main worktree.
        QCOMPARE(WorktreeState::of(*model).selectedPath(), linked.repo.path());
        QVERIFY(
            linked.repo.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("feature")})
                .isEmpty());
        QVERIFY(ReviewState::of(*model).record().notes.isEmpty());
        // The record may still be on its way to disk when the removal returns. Loading the store
        // before the save has ended could read the old notes.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        // A fresh store reads what was saved, where the check before it looked at the model's own
        // record.
        QVERIFY(ReviewStore(linked.repo.path()).load().notes.isEmpty());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelWorktreeOpsTest)
#include "test_repository_model_worktree_ops.moc"
