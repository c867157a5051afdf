/*
 * Runs the model's stash operations against a real temporary git repository and checks what the
 * user is told as well as what git holds afterwards. A test builds a changed repository, starts a
 * model on it, runs a stash call to its end, and then compares the notice or error text with the
 * status and stash list read straight from the repository. The files to stash come from the
 * model's own list of changes, so edits made with git behind its back need a refresh before they
 * can be chosen.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "kit/history/stash.h"
#include "model_fixture.h"
#include "support/isolation.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

// Three tracked files and one untracked one, all changed.
struct Changed {
    TempRepo repo;

    // Commits the three files holding 1 and then overwrites them with 2, which leaves three
    // unstaged edits. An untracked file is added by the test that needs one.
    Changed() {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            repo.write(QString::fromLatin1(name), "1\n");
        repo.commit();
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            repo.write(QString::fromLatin1(name), "2\n");
    }

    // Read from the repository, not from the model. The newest entry comes first, so first() is
    // the latest push and at(1) is git's stash@{1}.
    QList<Stash> stashes() const { return repo.repository().stashes(); }
    QString status() const {
        return repo.git({QStringLiteral("status"), QStringLiteral("--porcelain"),
                         QStringLiteral("--untracked-files=all")});
    }
};

// Looks the names up in the model's current changes, so a file changed since the last load can't
// be picked yet.
QList<FileChanges> chosen(const RepositoryModel& model, const QStringList& names) {
    QList<FileChanges> files;
    for (const QString& name : names)
        files.append(changedFile(model, name));
    return files;
}

} // namespace

class RepositoryModelStashEntriesTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void stashingAllOrChosenFiles() {
        Changed changed;
        changed.repo.write(QStringLiteral("new.txt"), "new\n");
        auto model = makeModel(changed.repo.path(), watchers);
        run(model->start());

        // A message of nothing but whitespace counts as none, so the notice gives the number of
        // files instead of a name.
        run(model->stash(QStringLiteral("  \n"), chosen(*model, {"a.txt", "b.txt"})));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Stashed 2 files."));
        QCOMPARE(changed.status(), QStringLiteral(" M c.txt\n?? new.txt\n"));
        QCOMPARE(changed.stashes().first().fileCount, 2);

        // Every changed file: no paths, untracked files too.
        run(model->stash(QStringLiteral(" all \n"), ChangesState::of(*model).changes()));
        // The message is trimmed before it is quoted: " all \n" becomes "all".
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Stashed the changes as \u201call\u201d."));
        QCOMPARE(changed.status(), QString());
        QVERIFY(changed.stashes().first().hasUntracked);
        QVERIFY(ChangesState::of(*model).changes().isEmpty());

        // A renamed file is named by both its paths, and the stash holds both (git 2.39 included).
        changed.repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("moved.txt")});
        // Keeps a second file changed. With the rename alone, the choice would cover the whole
        // list and take the route without paths.
        changed.repo.write(QStringLiteral("c.txt"), "3\n");
        run(model->refresh());
        QCOMPARE(RepositoryModel::stashPaths(changedFile(*model, QStringLiteral("moved.txt"))),
                 (QStringList{QStringLiteral("moved.txt"), QStringLiteral("a.txt")}));
        OperationStatus::of(*model).dismissNotice();
        run(model->stash(QStringLiteral("move"), chosen(*model, {"moved.txt"})));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Stashed moved.txt as \u201cmove\u201d."));
        QCOMPARE(changed.status(), QStringLiteral(" M c.txt\n"));
        // The two entries from above and this one.
        QCOMPARE(changed.stashes().size(), 3);
        QCOMPARE(changed.stashes().first().fileCount, 1); // the rename, as one file
        settle(*model);
    }

    void applyingPoppingDroppingAndBranching() {
        Changed changed;
        auto model = makeModel(changed.repo.path(), watchers);
        run(model->start());
        run(model->stash(QStringLiteral("kept"), ChangesState::of(*model).changes()));
        // A copy taken now, used for both the apply and the pop below.
        Stash entry = changed.stashes().first();

        run(model->applyStash(entry, false));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Applied \u201ckept\u201d. It stays in the list."));
        QCOMPARE(changed.stashes().size(), 1);
        // Clears the applied edits, which would otherwise stand in the way of the pop. The stash
        // list is not touched by a reset.
        changed.repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});

        run(model->applyStash(entry, true));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Popped \u201ckept\u201d."));
        QVERIFY(changed.stashes().isEmpty());

        // The popped edits are back in the tree, and no refresh is asked for here: the model's
        // list must already hold them.
        run(model->stash(QStringLiteral("again"), ChangesState::of(*model).changes()));
        entry = changed.stashes().first();
        run(model->branchFromStash(QStringLiteral("from-stash"), entry));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Made from-stash where \u201cagain\u201d was stashed, applied it there, "
                                "and switched to it."));
        QCOMPARE(BranchState::of(*model).branch(), QStringLiteral("from-stash"));

        // Gone meanwhile (another worktree dropped it): its own text, no other entry touched.
        changed.repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet"),
                          QStringLiteral("-m"), QStringLiteral("doomed")});
        changed.repo.write(QStringLiteral("b.txt"), "other\n");
        changed.repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet"),
                          QStringLiteral("-m"), QStringLiteral("other")});
        // Taken while "doomed" is still second, behind "other". The drop below then makes this
        // value stale, which is the case under test.
        const Stash doomed = changed.stashes().at(1);
        changed.repo.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("--quiet"),
                          QStringLiteral("stash@{1}")});
        run(model->dropStash(doomed));
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 QStringLiteral("Drop stash failed: The stash \u201cdoomed\u201d is gone. Another "
                                "worktree may have popped or dropped it."));
        // Only "other" is left. This also shows that branching used up "again", which would make
        // it two.
        QCOMPARE(changed.stashes().size(), 1);
        run(model->dropStash(changed.stashes().first()));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Dropped \u201cother\u201d."));
        QVERIFY(changed.stashes().isEmpty());
        settle(*model);
    }

    void aCollisionShowsTheConflictsAndAnyOtherFailureItsText() {
        Changed changed;
        auto model = makeModel(changed.repo.path(), watchers);
        run(model->start());
        run(model->stash(QString(), ChangesState::of(*model).changes()));
        // The entry turns 1 into 2 in a.txt. The commit below turns the same line into "clash", so
        // the merge has two different results for it.
        const Stash entry = changed.stashes().first();

        // Committed changes that clash: conflicts, no failure text.
        changed.repo.commitFile(QStringLiteral("a.txt"), "clash\n");
        run(model->refresh());
        // Switched on so that the check below proves the collision leaves the history.
        WindowPresentation::of(*model)->setShowsHistory(true);
        run(model->applyStash(entry, true));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The stash collided with changes here. Resolve the conflicts, or ask an "
                                "agent. The stash stays in the list."));
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QCOMPARE(changed.stashes().size(), 1);
        // Ends the conflict. The entry outlived the failed pop and serves the next case.
        changed.repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});

        // Local changes in the way: git's text, and the uncommitted scope all the same.
        changed.repo.write(QStringLiteral("b.txt"), "local\n");
        // The collision switched reviewing on; it is reset so that the last check speaks for this
        // failure alone.
        ReviewState::of(*model).setIsReviewing(false);
        run(model->refresh());
        run(model->applyStash(entry, false));
        // Only the prefix is fixed, as git words the rest. A missing error becomes an empty string
        // and fails the check.
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Apply stash failed")));
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
        QVERIFY(!ReviewState::of(*model).isReviewing());
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelStashEntriesTest)
#include "test_repository_model_stash_entries.moc"
