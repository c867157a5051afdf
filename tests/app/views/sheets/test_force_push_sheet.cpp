/*
 * Checks the sheet that warns before a force push, against real repositories in temporary folders.
 * A local branch is rewritten so that its remote holds commits it lacks, then the sheet is opened
 * on a model of that repository. The sheet reads the endangered commits in the background, so the
 * tests wait for its button to become enabled before they press it. After a press they wait for
 * the dismissal, then for the operation to end, and only then read the notice or error and the tip
 * of the remote.
 */
#include "app/model/operation_status.h"
#include "app/views/sheets/force_push_sheet.h"
#include "operation_fixture.h"
#include "support/widgets_test_main.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

QStringList labelTexts(const QWidget& sheet) {
    QStringList texts;
    for (const QLabel* label : sheet.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// main pushed to origin with 205 more commits, then reset back: origin has 205 commits main lacks.
struct Rewritten {
    TempRepo repo;
    std::shared_ptr<TempRepo> origin;
    QString base;
    // The order matters: the push comes before the reset, so origin/main keeps the 205 commits
    // that the local branch then loses. The last commit gives the local branch something of its
    // own, so the two histories diverge and a plain push would be rejected. The -u makes
    // origin/main the upstream.
    Rewritten() {
        base = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
        appendCommits(repo, base, 205);
        origin = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), base});
        repo.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("rewritten"));
    }
    // Asks the remote repository itself rather than the local origin/main ref, so it shows what
    // the push really did.
    QString originTip() const {
        return origin->git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed();
    }
};

} // namespace

class ForcePushSheetTest : public QObject {
    Q_OBJECT

  private:
    // A member rather than a local, so it outlives the models that the tests build with it.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // The count picks the wording: 1 gives "1 commit" and "replaces it", while 0 takes the plural,
    // "0 commits" and "replaces them".
    void explainsWhatThePushReplaces() {
        QCOMPARE(
            ForcePushSheet::explanation(QStringLiteral("origin/main"), QStringLiteral("HEAD"), 1),
            QStringLiteral("origin/main has 1 commit that HEAD does not, because HEAD was rewritten here or "
                           "someone pushed to it. Pushing replaces it."));
        QCOMPARE(ForcePushSheet::explanation(QStringLiteral("o"), QStringLiteral("b"), 0),
                 QStringLiteral(
                     "o has 0 commits that b does not, because b was rewritten here or someone pushed to "
                     "it. Pushing replaces them."));
    }

    void listsEveryDroppedCommitAndPushes() {
        Rewritten rewritten;
        auto model = makeViewModel(rewritten.repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet =
            presented.show(new ForcePushSheet(model.get(), presented.dismiss()), ForcePushSheet::width);
        // Straight after showing, the commits have not been read yet, and nobody may push before
        // seeing what would be lost.
        QVERIFY(!sheet->action(QStringLiteral("Force Push"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->action(QStringLiteral("Force Push"))->isEnabled(), 60000);
        settleSheet();
        const QStringList labels = labelTexts(*sheet);
        QVERIFY(labels.contains(
            ForcePushSheet::explanation(QStringLiteral("origin/main"), QStringLiteral("main"), 205)));
        // The list is cut short but the count is not: of 205 commits, 205 - 200 = 5 remain outside
        // this line.
        QVERIFY(labels.contains(QStringLiteral("and 200 more")));
        QCOMPARE(warnings(*sheet).size(), 1);
        // Return never pushes.
        QVERIFY(!sheet->action(QStringLiteral("Force Push"))->isDefault());
        QCOMPARE(actionTitles(*sheet), QStringList{QStringLiteral("Force Push")});
        presented.grab(QStringLiteral("force-push-sheet"));

        sheet->action(QStringLiteral("Force Push"))->click();
        settleSheet();
        // The button goes off once pressed, so a second press cannot start another push while the
        // first runs.
        QVERIFY(!sheet->action(QStringLiteral("Force Push"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        awaitOperationEnd(*model);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Force pushed main."));
        QCOMPARE(rewritten.originTip(), rewritten.repo.head());
        settle(*model);
    }

    void refusesWhenTheRemoteMovedWhileTheSheetWasOpen() {
        Rewritten rewritten;
        auto model = makeViewModel(rewritten.repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet =
            presented.show(new ForcePushSheet(model.get(), presented.dismiss()), ForcePushSheet::width);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->action(QStringLiteral("Force Push"))->isEnabled(), 60000);

        // Another clone pushes, and this worktree fetches it: a plain lease would now pass.
        QTemporaryDir folder;
        const QString other = folder.path() + QStringLiteral("/other");
        Git(folder.path())
            .run({QStringLiteral("clone"), QStringLiteral("-q"), rewritten.origin->path(), other});
        Git(other).run({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                        QStringLiteral("-m"), QStringLiteral("theirs")});
        Git(other).run(
            {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")});
        // Taken after the other clone's push, so it names the commit that must survive.
        const QString theirs = rewritten.originTip();
        rewritten.repo.git({QStringLiteral("fetch"), QStringLiteral("-q")});
        // The model now knows the new origin/main, but the sheet was filled before the fetch. The
        // push has to be held to what the sheet showed, not to the freshly fetched ref.
        run(model.refresh());

        sheet->action(QStringLiteral("Force Push"))->click();
        // The sheet closes on a failed push too; the failure is reported through the operation
        // status instead.
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        awaitOperationEnd(*model);
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Force push failed")));
        QCOMPARE(rewritten.originTip(), theirs);
        settle(*model);
    }

    void aFailedReadIsShownAndBlocksThePush() {
        Rewritten rewritten;
        auto model = makeViewModel(rewritten.repo.path(), watchers);
        run(model.start());
        // The upstream names a commit this clone does not have: its history cannot be read.
        QFile ref(rewritten.repo.path() + QStringLiteral("/.git/refs/remotes/origin/main"));
        // Written after the model has started but before the sheet opens, so it is the sheet's own
        // read that meets the unknown commit.
        QVERIFY(ref.open(QIODevice::WriteOnly));
        ref.write("0123456789012345678901234567890123456789\n");
        ref.close();
        Presented presented;
        auto* sheet =
            presented.show(new ForcePushSheet(model.get(), presented.dismiss()), ForcePushSheet::width);
        QTRY_COMPARE_WITH_TIMEOUT(
            factTexts(*sheet), QStringList{QStringLiteral("Could not read which commits the push removes.")},
            60000);
        // The fact above shows that the read has ended, so the button is off because of the
        // failure and not because loading is still going on.
        QVERIFY(!sheet->action(QStringLiteral("Force Push"))->isEnabled());
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(ForcePushSheetTest)
#include "test_force_push_sheet.moc"
