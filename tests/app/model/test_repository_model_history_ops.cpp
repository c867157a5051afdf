/*
 * Runs the model's history operations against temporary git repositories and compares what git
 * holds with what the model shows. Most tests build a repository, make a model on it, wait for
 * start(), then run one operation to its end and read HEAD, the notice, the error and the history
 * state. Notices and errors stay until dismissed, so tests that check several in a row dismiss the
 * last one first. Where git is run directly, behind the model, a refresh or a fresh model follows
 * if the model has to know of it.
 */
#include "app/model/branch_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/window_presentation.h"
#include "kit/history/bisect_status.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/rebase_step.h"
#include "kit/history/reflog_entry.h"
#include "model_fixture.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Action = RebaseStep::Action;

// main with a base commit and four more, c1 to c4, each adding a file of its own.
struct FourCommits {
    TempRepo repo;
    QString base;
    // Oldest first, so at(0) is c1 and last() is c4, which is also HEAD while the fixture is
    // untouched.
    QStringList hashes;

    // No two commits touch the same file, so they can be squashed, dropped or replayed without a
    // conflict.
    FourCommits() {
        base = repo.commitFile(QStringLiteral("base.txt"), "base\n", QStringLiteral("base"));
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("c%1").arg(i);
            hashes << repo.commitFile(name + QStringLiteral(".txt"), name.toUtf8() + "\n", name);
        }
    }

    // Counts the commits reachable from HEAD, base included: 5 for an untouched fixture.
    int count() const {
        return repo.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")})
            .trimmed()
            .toInt();
    }
};

// Takes the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public Q_SLOTS:
    // Must stay a slot with a single QUrl parameter: QDesktopServices finds it by the name "open"
    // through the meta-object, not by a pointer.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class RepositoryModelHistoryOpsTest : public QObject {
    Q_OBJECT

  private:
    // One test object serves all the functions below, so what this records carries over from one
    // test to the next.
    RecordingWatchers watchers;

  private Q_SLOTS:
    void copyingAndCheckingOutACommit() {
        FourCommits four;
        auto model = makeModel(four.repo.path(), watchers);
        run(model->start());
        const Commit second = commitAt(four.repo, four.hashes.at(1));
        // Puts other text there first, so the comparison below can't pass on something left in the
        // clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        model->copyCommitID(second);
        QCOMPARE(QGuiApplication::clipboard()->text(), second.hash);
        QCOMPARE(second.hash.size(), 40);
        // The notice shows the first 7 characters of the hash, while the clipboard gets all 40.
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Copied ") + second.hash.left(7) + QLatin1Char('.'));

        // With the copy notice gone, the empty notice after the check out shows that checking out
        // posts none of its own.
        OperationStatus::of(*model).dismissNotice();
        run(model->checkOutCommit(second));
        QCOMPARE(four.repo.head(), second.hash);
        // Checking out a commit by its hash detaches HEAD, so there is no branch to name.
        QCOMPARE(BranchState::of(*model).branch(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);

        // A commit git does not know fails under its label.
        Commit gone = second;
        // Forty hex digits are a well-formed hash, so it is git's lookup that fails and not the
        // form of the name.
        gone.hash = QString(40, QLatin1Char('e'));
        run(model->checkOutCommit(gone));
        // The message is optional: value_or turns a missing one into an empty string, which fails
        // the check and is printed as such.
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Check out failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        settle(*model);
    }

    // Takes origin through three states: absent, on another host and on GitHub. The first two must
    // give the notice and open nothing.
    void openingACommitPage() {
        FourCommits four;
        auto model = makeModel(four.repo.path(), watchers);
        run(model->start());
        UrlCatcher catcher;
        // Sends https URLs to the catcher, so no browser is started and the exact URL can be
        // compared.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        const Commit commit = commitAt(four.repo, QStringLiteral("HEAD"));
        const QString noPage =
            QStringLiteral("Origin is not on GitHub, so there is no page for this commit.");

        run(model->openCommitPage(commit)); // no origin at all
        QCOMPARE(OperationStatus::of(*model).notice(), noPage);
        four.repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                       QStringLiteral("https://gitlab.com/ann/app.git")});
        // The next call must give the same text, so the old notice has to go first or it would
        // pass for the new one.
        OperationStatus::of(*model).dismissNotice();
        run(model->openCommitPage(commit));
        QCOMPARE(OperationStatus::of(*model).notice(), noPage);
        QVERIFY(catcher.opened.isEmpty());

        four.repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                       QStringLiteral("git@github.com:ann/app.git")});
        OperationStatus::of(*model).dismissNotice();
        run(model->openCommitPage(commit));
        // Comparing the whole list also proves that one call opens one URL and that the two
        // earlier calls opened none.
        QCOMPARE(catcher.opened,
                 QList<QUrl>{QUrl(QStringLiteral("https://github.com/ann/app/commit/") + commit.hash)});
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        // The handler is registered for the whole process, so it is taken off before the catcher
        // goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        settle(*model);
    }

    void pullingLFSFiles() {
        FourCommits four;
        // Held to the end of the test so that the remote's object outlives both the push and the
        // pull.
        const std::shared_ptr<TempRepo> remote = four.repo.addBareRemote();
        auto model = makeModel(four.repo.path(), watchers);
        run(model->start());
        // No LFS objects anywhere: nothing to download, and that is a success.
        four.repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                       QStringLiteral("main")});
        run(model->pullLFS());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Downloaded the LFS files."));
        settle(*model);
    }

    void startingABisect() {
        FourCommits four;
        auto model = makeModel(four.repo.path(), watchers);
        run(model->start());
        // Made after start(), so the single label it sees comes from the bisect.
        OperationLabels labels(*model);
        run(model->startBisect(commitAt(four.repo, four.base)));
        QCOMPARE(labels.shown, QStringList{QStringLiteral("Bisect")});
        QVERIFY(HistoryState::of(*model).bisect());
        // Read from git itself and then compared with the model's state. Which of the four git
        // picks is left open; it only has to be one made after base.
        const QString testing = four.repo.head();
        QVERIFY(four.hashes.contains(testing));
        QCOMPARE(HistoryState::of(*model).bisect()->testing, testing);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Checked out ") + testing.left(7) +
                     QStringLiteral(" to test. Try it, then say Good or Bad."));
        settle(*model);
    }

    // Four commits: the second squashed into the first and the fourth dropped, and a plan of one.
    void rebasingInteractively() {
        FourCommits four;
        auto model = makeModel(four.repo.path(), watchers);
        run(model->start());
        // Lists the commits after the given one, oldest first and without the given one itself,
        // which is the order a plan is written in.
        const std::optional<QList<Commit>> listed =
            run(model->interactiveRebaseCommits(commitAt(four.repo, four.base)));
        QVERIFY(listed);
        QStringList oldestFirst;
        for (const Commit& commit : *listed)
            oldestFirst << commit.hash;
        QCOMPARE(oldestFirst, four.hashes);

        // A squash goes into the step before it, here c1, so it can't stand first. Only the reword
        // carries a message; the other steps leave it empty.
        const QList<RebaseStep> plan{{four.hashes.at(0), Action::pick, std::nullopt},
                                     {four.hashes.at(1), Action::squash, std::nullopt},
                                     {four.hashes.at(2), Action::reword, QStringLiteral("third, reworded")},
                                     {four.hashes.at(3), Action::drop, std::nullopt}};
        // The last argument equals the number of steps in each call in these tests: 4 here, then
        // 1, 2 and 200.
        run(model->interactiveRebase(four.base, plan, 4));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        // c1 and c2 become one commit, c3 stays under its new message and c4 goes, so 4 become 2.
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Rebased main: 4 commits became 2."));
        // The two that are left and the base commit.
        QCOMPARE(four.count(), 3);
        QVERIFY(!four.repo.exists(QStringLiteral("c4.txt")));
        // A squash drops the commit but keeps its change, unlike the drop that took c4.txt away.
        QVERIFY(four.repo.exists(QStringLiteral("c2.txt")));

        // Detached, one commit that stays a pick.
        four.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        // The switch was run behind the model, which has to read the detached HEAD before its
        // notice can say HEAD instead of main.
        run(model->refresh());
        const QString last = four.repo.head();
        run(model->interactiveRebase(commitAt(four.repo, QStringLiteral("HEAD~1")).hash,
                                     {{last, Action::pick, std::nullopt}}, 1));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Rebased HEAD: 1 commit became 1."));
        settle(*model);
    }

    void anInteractiveRebaseThatStopsAtAConflict() {
        FourCommits four;
        // Swapping two commits that change one file makes the first replayed one conflict.
        const QString first = four.repo.commitFile(QStringLiteral("s.txt"), "one\n", QStringLiteral("s1"));
        // This commit's change is from "one" to "two". Replayed first, it meets a base that has no
        // s.txt at all, which is the conflict.
        const QString second = four.repo.commitFile(QStringLiteral("s.txt"), "two\n", QStringLiteral("s2"));
        // The tip before the two s.txt commits, so the plan covers just those two.
        const QString base = four.hashes.last();
        auto model = makeModel(four.repo.path(), watchers);
        run(model->start());
        // Shown beforehand, so that finding it hidden after the stop proves the model turned from
        // the history to the review.
        WindowPresentation::of(*model)->setShowsHistory(true);
        run(model->interactiveRebase(
            base, {{second, Action::pick, std::nullopt}, {first, Action::pick, std::nullopt}}, 2));
        // Stopping at a conflict is not a failure: it is told by a notice and a pending rebase,
        // and the error stays empty.
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(HistoryState::of(*model).pendingOperation(), PendingOperation::rebase());
        // The commit named is the second one made, because the plan replays it first.
        QVERIFY(OperationStatus::of(*model).notice().value_or(QString()).startsWith(
            QStringLiteral("The rebase stopped at a conflict in ") + second.left(7)));
        QVERIFY(testing::isReviewing(*model));
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        run(model->abortOperation());
        // Aborting puts the branch back on its old tip, with both commits in their first order.
        QCOMPARE(four.repo.head(), second);
        settle(*model);
    }

    // The sheet lists the newest 200; a plan of those for a longer branch is refused before git runs.
    void aPlanCutAt200IsRefused() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("a.txt"), "a\n");
        QString script;
        // Builds a fast-import stream of 201 empty commits, one second apart. "data 2" is the byte
        // count of the message "c" and its newline. No commit names a parent, so each one follows
        // the branch's tip at that point.
        for (int i = 0; i < 201; ++i)
            script += QStringLiteral("commit refs/heads/main\ncommitter A <a@b> %1 +0000\ndata 2\nc\n\n")
                          .arg(1700000100 + i);
        // The leading reset puts main at base, which makes base the parent of the first imported
        // commit. One stream spares starting git for each commit.
        repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")},
                 QStringLiteral("reset refs/heads/main\nfrom %1\n\n").arg(base) + script);
        // fast-import moves the branch but leaves the index and the files alone; this brings them
        // in line with the new tip.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
        const QString head = repo.head();
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const std::optional<QList<Commit>> listed =
            run(model->interactiveRebaseCommits(commitAt(repo, base)));
        QVERIFY(listed);
        // There are 201 commits after base, so the oldest of them is missing from the list.
        QCOMPARE(listed->size(), 200);
        QCOMPARE(listed->last().hash, head);
        // HEAD~199 is the 200th commit counting from the tip. HEAD~200 is the one cut off and
        // HEAD~201 is base.
        QCOMPARE(listed->first().hash, commitAt(repo, QStringLiteral("HEAD~199")).hash);

        QList<RebaseStep> plan;
        for (const Commit& commit : *listed)
            plan.append({commit.hash, Action::pick, std::nullopt});
        // With a drop the plan would rewrite the branch if it ran, so an unchanged HEAD below
        // means that it did not.
        plan.first().action = Action::drop;
        run(model->interactiveRebase(base, plan, 200));
        QVERIFY2(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
                     QStringLiteral("Interactive rebase failed")),
                 qPrintable(OperationStatus::of(*model).errorMessage().value_or(QString())));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(repo.head(), head);
        // No rebase was left half done either.
        QCOMPARE(HistoryState::of(*model).pendingOperation(), std::nullopt);

        // A base git does not know lists nothing, silently.
        OperationStatus::of(*model).dismissErrorMessage();
        Commit gone;
        gone.hash = QString(40, QLatin1Char('d'));
        // The answer is no list at all, which is not the same as an empty one.
        QCOMPARE(run(model->interactiveRebaseCommits(gone)), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        settle(*model);
    }

    void readingTheReflog() {
        // Without a commit HEAD has no reflog yet; the answer is an empty list.
        TempRepo empty;
        auto model = makeModel(empty.path(), watchers);
        run(model->start());
        QVERIFY(run(model->reflogEntries()).isEmpty());
        settle(*model);

        FourCommits four;
        // Moves main from c4 back to c2, which leaves c3 and c4 reachable through the reflog only.
        four.repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                       QStringLiteral("HEAD~2")});
        model = makeModel(four.repo.path(), watchers);
        run(model->start());
        const QList<ReflogEntry> entries = run(model->reflogEntries());
        // Five commits and the reset make six entries, newest first, so the reset is HEAD@{0} and
        // the making of c4 is entry 1.
        QCOMPARE(entries.size(), 6);
        QCOMPARE(entries.first().selector, QStringLiteral("HEAD@{0}"));
        QCOMPARE(entries.first().action, QStringLiteral("reset"));
        // The commit the reset left behind is still found through its entry.
        const std::optional<Commit> left = run(model->reflogCommit(entries.at(1).hash));
        QVERIFY(left);
        QCOMPARE(left->hash, four.hashes.last());
        QCOMPARE(left->subject, QStringLiteral("c4"));
        // An unknown hash gives no commit, and as the next check shows, no error either.
        QCOMPARE(run(model->reflogCommit(QString(40, QLatin1Char('a')))), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        settle(*model);
    }
};

// The clipboard needs a GUI application object, so a main with a plain QCoreApplication would not
// do here.
CORVASK_WIDGETS_TEST_MAIN(RepositoryModelHistoryOpsTest)
#include "test_repository_model_history_ops.moc"
