/*
 * Drives fetch, pull, push, rebase and force push through the repository model against real git
 * repositories in temporary folders. Synced supplies the setting: a working repository, a local
 * bare origin and a second clone that plays someone else's pushes. A test shapes the history with
 * plain git, builds a model on the working repository, runs start() to load it, then runs
 * operations to their end and reads notices, errors and tracking from the model's state objects.
 * Where plain git changes the repository behind the model, refresh() comes before checks that
 * depend on the change. The tests end with settle() while the model and its repository still
 * exist.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/window_presentation.h"
#include "kit/history/commit.h"
#include "kit/history/rebase_preview.h"
#include "model_fixture.h"
#include "support/branch_state_writer.h"
#include "support/isolation.h"
#include "support/model_reads.h"
#include "support/operation_status_writer.h"

#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Runs git in a folder that has no TempRepo of its own, as the second clone does not.
QString git(const QString& folder, const QStringList& arguments) {
    return Git(folder).run(arguments);
}

// A repository whose main branch tracks main on a local bare origin, and a second clone of origin.
struct Synced {
    TempRepo repo;
    std::shared_ptr<TempRepo> origin;
    QTemporaryDir otherFolder;
    // Path of the second clone. It lies inside otherFolder, so it is deleted together with that
    // temporary folder.
    QString other;

    // The order matters: main needs a commit before it can be pushed, the push with --set-upstream
    // gives main the tracking that pull and the ahead and behind counts rest on, and the clone
    // comes last so that it starts with that commit.
    Synced() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        origin = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--set-upstream"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        other = otherFolder.path() + QStringLiteral("/other");
        git(otherFolder.path(), {QStringLiteral("clone"), QStringLiteral("--quiet"), origin->path(), other});
    }

    // Commits in the other clone and pushes it to origin's main.
    void pushFromOther(const QString& file) const {
        QFile out(other + QLatin1Char('/') + file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("other\n");
        out.close();
        // Catches up with what the working repository has pushed since the clone was made. Without
        // it the push below would be rejected as not a fast-forward.
        git(other, {QStringLiteral("pull"), QStringLiteral("--quiet"), QStringLiteral("--ff-only")});
        git(other, {QStringLiteral("add"), QStringLiteral("-A")});
        // The file's name doubles as the commit message.
        git(other, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), file});
        git(other, {QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                    QStringLiteral("main")});
    }

    // Asks the bare repository itself, so the answer does not depend on how fresh a
    // remote-tracking branch is. The trim drops the newline that rev-parse prints.
    QString originTip() const {
        return origin->git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed();
    }
};

} // namespace

class RepositoryModelSyncTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void fetchingLoadsOriginsTagsAndNamesTwoRemotes() {
        Synced synced;
        // Made in the bare origin alone, so the model can learn of v1 only from the remote.
        synced.origin->git({QStringLiteral("tag"), QStringLiteral("v1"), QStringLiteral("main")});
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        run(model->fetch());
        // With a single remote a successful fetch stays silent; the notice that names the remotes
        // is checked further down, with two of them.
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(BranchState::of(*model).remoteTags(), (QSet<QString>{QStringLiteral("v1")}));

        // The names in the user's locale's list form.
        auto second = synced.repo.addBareRemote(QStringLiteral("upstream"));
        // The joined text depends on the default locale: British English gives "origin and
        // upstream".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        run(model->refresh());
        run(model->fetch());
        // The default locale is shared by the whole process. It goes back to C before the checks,
        // because a failing check returns at once and would leave the changed locale to later
        // tests.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(BranchState::of(*model).remoteNames(),
                 (QStringList{QStringLiteral("origin"), QStringLiteral("upstream")}));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Fetched origin and upstream."));

        // A failed fetch leaves the tags as they were.
        synced.repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("upstream"),
                         QStringLiteral("/no/such/remote")});
        // Clears the notice of the successful fetch, so that the empty notice below shows that the
        // failed one set none.
        OperationStatus::of(*model).dismissNotice();
        run(model->fetch());
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Fetch failed")));
        QCOMPARE(BranchState::of(*model).remoteTags(), (QSet<QString>{QStringLiteral("v1")}));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);

        // Without a remote named origin the listing fails: no tags known.
        synced.repo.git({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("upstream")});
        synced.repo.git({QStringLiteral("remote"), QStringLiteral("rename"), QStringLiteral("origin"),
                         QStringLiteral("home")});
        run(model->refresh());
        run(model->fetch());
        // nullopt means unknown, which is not the same as an empty set. In the failure above
        // origin could still be listed and only upstream was broken; here no remote has the name
        // origin.
        QCOMPARE(BranchState::of(*model).remoteTags(), std::nullopt);
        settle(*model);
    }

    // Fetches held up by a remote that does not answer take none of the threads that reads use: more
    // of them than the git pool has threads, and a refresh still finishes while they wait.
    void networkOperationsNeverHoldTheReads() {
        Synced synced;
        QTemporaryDir tools;
        // While this file exists, the script below keeps waiting. It has to be there before the
        // first fetch starts, or that fetch would run straight through.
        const QString gate = tools.filePath(QStringLiteral("gate"));
        QFile(gate).open(QIODevice::WriteOnly);
        // Gives up after a minute on its own, so that a fault fails the test instead of hanging it.
        const QString pack = writeScript(tools.path(), QStringLiteral("slow-upload-pack"),
                                         "#!/bin/sh\nn=0\nwhile [ -e '" + gate.toUtf8() +
                                             "' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n"
                                             "exec git upload-pack \"$@\"\n");
        // Git starts this program in place of git-upload-pack on the remote's side of a fetch, so
        // origin seems not to answer until the script goes on.
        synced.repo.git({QStringLiteral("config"), QStringLiteral("remote.origin.uploadpack"), pack});
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        std::vector<QCoro::Task<>> fetches;
        // Two more fetches than the git pool has threads: with 4 threads, 6 fetches. If they ran
        // in that pool they would fill it, and the refresh below would wait for a free thread.
        for (int i = 0; i < gitPool().maxThreadCount() + 2; ++i)
            fetches.push_back(model->fetchRemote(QStringLiteral("origin")));
        // Waits until a fetch really occupies a network thread; otherwise the refresh could finish
        // before there was anything to compete with.
        QTRY_VERIFY(networkPool().activeThreadCount() > 0);
        synced.repo.write(QStringLiteral("a.txt"), "changed\n");
        run(model->refresh());
        // The one change is the edit to a.txt, so the refresh did read the files again while the
        // fetches hung.
        QCOMPARE(ChangesState::of(*model).changes().size(), 1);
        // Shows that the refresh did not simply wait for a fetch to end first.
        QVERIFY(std::none_of(fetches.begin(), fetches.end(),
                             [](const QCoro::Task<>& fetch) { return fetch.isReady(); }));

        // Opens the gate: the waiting scripts leave their loop and become the real upload-pack.
        // The fetches are then run to their end before the repositories and the script's folder
        // are deleted.
        QFile::remove(gate);
        for (QCoro::Task<>& fetch : fetches)
            run(std::move(fetch));
        settle(*model);
    }

    // pull() hands its result to the caller: nullopt on success, git's own text on failure. The
    // shared error message, notice and operation label stay as they were.
    void pullReturnsGitsTextAndSetsNothing() {
        Synced synced;
        synced.pushFromOther(QStringLiteral("o.txt"));
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());
        QCOMPARE(run(model->pull()), std::nullopt);
        // The file is in the working folder, so the pull moved the branch and did not merely
        // fetch.
        QVERIFY(synced.repo.exists(QStringLiteral("o.txt")));

        // The other clone's p.txt and the local mine.txt now sit on separate lines of history, so
        // a fast-forward is impossible and the pull has to fail.
        synced.pushFromOther(QStringLiteral("p.txt"));
        synced.repo.commitFile(QStringLiteral("mine.txt"), "mine\n");
        // An error planted beforehand shows both that pull() does not overwrite the message and
        // that it does not clear it.
        OperationStatusWriter::setErrorMessage(OperationStatus::of(*model), QStringLiteral("earlier"));
        OperationStatus::of(*model).dismissNotice();
        const std::optional<QString> text = run(model->pull());
        QVERIFY(text);
        QVERIFY2(text->contains(QStringLiteral("fast-forward")), qPrintable(*text));
        QVERIFY(!text->contains(QStringLiteral("Pull failed")));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), QStringLiteral("earlier"));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);

        // Diverged: both sides have their own commit.
        run(model->fetch());
        QVERIFY(BranchState::of(*model).hasDiverged());
        // Ahead by mine.txt's commit. The commit of o.txt counts on neither side, since the first
        // pull brought it in.
        QCOMPARE(BranchState::of(*model).tracking().ahead, 1);
        // The request opens with the command, the worktree's path and the branch, then a blank
        // line and git's text unchanged. What follows is left open by startsWith.
        const QString request = BranchState::of(*model).pullFailureRequest(*text);
        QVERIFY(request.startsWith(QStringLiteral("`git pull --ff-only` failed in the worktree at ") +
                                   synced.repo.path() + QStringLiteral(" (branch main):\n\n") + *text));
        settle(*model);
    }

    void divergenceNeedsBothSides() {
        Synced synced;
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());
        // The tracking is written straight into the state, so no history has to be built for the
        // cases. Without an upstream the counts are ignored: 2 and 2 still give false. With one, 1
        // ahead alone or 3 behind alone gives false, and 1 with 1 gives true.
        const struct {
            std::optional<QString> upstream;
            int ahead, behind;
            bool diverged;
        } cases[] = {{std::nullopt, 2, 2, false},
                     {QStringLiteral("origin/main"), 1, 0, false},
                     {QStringLiteral("origin/main"), 0, 3, false},
                     {QStringLiteral("origin/main"), 1, 1, true}};
        for (const auto& each : cases) {
            BranchStateWriter::setTracking(BranchState::of(*model),
                                           Repository::Tracking{each.upstream, each.ahead, each.behind});
            QCOMPARE(BranchState::of(*model).hasDiverged(), each.diverged);
        }
        settle(*model);
    }

    void pushSaysWhereAndWhetherItSetTheUpstream() {
        Synced synced;
        // A branch switched to with -c from a local branch has no upstream by default, so the
        // first push has to set one.
        synced.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                         QStringLiteral("topic")});
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        run(model->push());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Pushed topic to origin, and it now tracks origin/topic."));
        // Gives the second push something to send. The upstream exists by now, so the notice
        // leaves out the part about tracking.
        synced.repo.commitFile(QStringLiteral("t.txt"), "t\n");
        run(model->push());
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Pushed topic to origin."));
        // No refresh() stands in between, so the count must already be current when push()
        // finishes.
        QCOMPARE(BranchState::of(*model).tracking().ahead, 0);
        settle(*model);
    }

    void rebaseEndsInANoticeAStopOrAnError() {
        Synced synced;
        // topic and main each get one commit after the fork, in different files. That gives the
        // preview one replayed and one incoming commit, and the rebase no conflict.
        synced.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                         QStringLiteral("topic")});
        synced.repo.commitFile(QStringLiteral("t.txt"), "t\n");
        synced.repo.checkout(QStringLiteral("main"));
        synced.repo.commitFile(QStringLiteral("a.txt"), "main\n");
        synced.repo.checkout(QStringLiteral("topic"));
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        const std::optional<RebasePreview> preview = run(model->rebasePreview(QStringLiteral("main")));
        QVERIFY(preview);
        QCOMPARE(preview->replayed.size(), 1);
        QCOMPARE(preview->incoming.size(), 1);
        // A base that git cannot resolve gives no preview, as opposed to one with two empty lists.
        QCOMPARE(run(model->rebasePreview(QStringLiteral("no-such"))), std::nullopt);

        run(model->rebase(QStringLiteral("main")));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Rebased topic onto main."));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);

        // After the rebase topic is main plus one commit, so HEAD~1 is main's tip. With HEAD
        // detached there is no branch name, and the notice says HEAD instead.
        synced.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach"),
                         QStringLiteral("HEAD~1")});
        run(model->refresh());
        run(model->rebase(QStringLiteral("topic")));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Rebased HEAD onto topic."));

        // Removes the last success notice, so that the check after the failure cannot be met or
        // broken by an old one.
        OperationStatus::of(*model).dismissNotice();
        run(model->rebase(QStringLiteral("no-such-base")));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Rebase failed")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);

        // A stop at a conflict: no error, the review of the stop instead.
        synced.repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                         QStringLiteral("clash"), QStringLiteral("main~1")});
        synced.repo.commitFile(QStringLiteral("a.txt"), "clash\n");
        run(model->refresh());
        OperationStatus::of(*model).dismissErrorMessage();
        // Turned on so that the check below shows the stop itself leaving the history for the
        // review.
        WindowPresentation::of(*model)->setShowsHistory(true);
        run(model->rebase(QStringLiteral("main")));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QVERIFY(testing::isReviewing(*model));
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QVERIFY2(OperationStatus::of(*model).notice().value_or(QString()).startsWith(
                     QStringLiteral("The rebase stopped at a conflict")),
                 qPrintable(OperationStatus::of(*model).notice().value_or(QString())));
        // The check above has already failed if there is no notice, so it can be dereferenced
        // here.
        QVERIFY(OperationStatus::of(*model).notice()->contains(
            QStringLiteral(". Resolve it and stage the file, then Continue. Abort "
                           "Rebase puts ")));
        // Ends the rebase that the stop left in progress.
        synced.repo.git({QStringLiteral("rebase"), QStringLiteral("--abort")});
        settle(*model);
    }

    // incomingCommits() fixes the origin tip that the user was shown, and forcePush() replaces
    // origin's branch only while it is still at that tip.
    void forcePushIsLeasedToTheTipTheSheetShowed() {
        Synced synced;
        synced.repo.commitFile(QStringLiteral("b.txt"), "b\n");
        synced.repo.git({QStringLiteral("push"), QStringLiteral("--quiet")});
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());

        // No incoming commits; the sheet saw origin's tip.
        const auto none = run(model->incomingCommits());
        QVERIFY(none && none->commits.isEmpty());
        // Rewrites a commit that origin already has, so that only a forced push can put the result
        // there.
        synced.repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"),
                         QStringLiteral("-m"), QStringLiteral("rewritten")});
        // The remote moves, and a fetch brings that in: a plain lease would now pass.
        synced.pushFromOther(QStringLiteral("o.txt"));
        // Origin is now one commit past the tip shown. The fetch moves origin/main there too, but
        // the lease still names the older tip, so the push is refused and the other clone's commit
        // survives.
        const QString moved = synced.originTip();
        synced.repo.git({QStringLiteral("fetch"), QStringLiteral("--quiet")});
        run(model->refresh());
        run(model->forcePush());
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Force push failed")));
        QCOMPARE(synced.originTip(), moved);

        // Shown again, the sheet lists what would be lost, and the push goes through.
        const auto incoming = run(model->incomingCommits());
        QVERIFY(incoming);
        // The commit as it was before the amend and the other clone's commit on top of it: the
        // rewritten main contains neither.
        QCOMPARE(incoming->commits.size(), 2);
        QCOMPARE(incoming->count, 2);
        OperationStatus::of(*model).dismissErrorMessage();
        run(model->forcePush());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Force pushed main."));
        QCOMPARE(synced.originTip(), synced.repo.head());

        // Nothing shown: the tip read as it starts.
        synced.repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"),
                         QStringLiteral("-m"), QStringLiteral("again")});
        // Nothing was shown since the last force push, which moved origin itself. A lease still on
        // the tip shown before it would be refused here.
        run(model->forcePush());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(synced.originTip(), synced.repo.head());
        settle(*model);
    }

    void incomingCommitsAreCappedAndNeedAnUpstream() {
        Synced synced;
        // The content differs each time, from 0 to 202, so each round has a change to commit.
        for (int i = 0; i < 203; ++i)
            synced.repo.commitFile(QStringLiteral("n.txt"), QByteArray::number(i));
        synced.repo.git({QStringLiteral("push"), QStringLiteral("--quiet")});
        // Takes main back to its first commit after the push, which leaves it 203 commits behind
        // origin/main.
        synced.repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                         QStringLiteral("HEAD~203")});
        // Same commit as main but with no upstream, for the second half of the test.
        synced.repo.branch(QStringLiteral("alone"));
        auto model = makeModel(synced.repo.path(), watchers);
        run(model->start());
        const auto incoming = run(model->incomingCommits());
        QVERIFY(incoming);
        // The list stops at 200 while the count gives the full 203, so a caller can tell that 3
        // are left out.
        QCOMPARE(incoming->commits.size(), 200);
        QCOMPARE(incoming->count, 203);

        synced.repo.checkout(QStringLiteral("alone"));
        run(model->refresh());
        QCOMPARE(BranchState::of(*model).tracking().upstream, std::nullopt);
        // A missing upstream is not a failure: the result is present, with no commits and a count
        // of 0.
        const auto none = run(model->incomingCommits());
        QVERIFY(none && none->commits.isEmpty() && none->count == 0);
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelSyncTest)
#include "test_repository_model_sync.moc"
