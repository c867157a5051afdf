/*
 * Drives a RepositoryModel over real temporary git repositories to check how remotes are listed,
 * added, edited, removed and fetched. Both tests build their own repository and run the model's
 * start to its end before acting. Remotes then change through the model or directly through git,
 * and loadRemotes is compared with the expected lines. What a call does not return is read from
 * BranchState and OperationStatus, whose messages outlast the call that set them.
 */
#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "kit/history/remote.h"
#include "model_fixture.h"
#include "support/isolation.h"

using namespace corvask;
using namespace corvask::testing;

namespace {
// Flattens a remote to "name fetchURL pushURL", so one QCOMPARE covers the order of the list and
// all three fields.
QStringList described(const QList<Remote>& remotes) {
    QStringList lines;
    for (const Remote& remote : remotes)
        lines.append(remote.name + QLatin1Char(' ') + remote.fetchURL + QLatin1Char(' ') + remote.pushURL);
    return lines;
}
} // namespace

class RepositoryModelRemotesTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void remotesAreAddedEditedAndRemoved() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QVERIFY(run(model->loadRemotes()).isEmpty());

        QVERIFY(run(model->addRemote(QStringLiteral("origin"), QStringLiteral("/one"))));
        // No loadRemotes runs in between, so the add itself must have brought BranchState up to
        // date by the time it finishes.
        QCOMPARE(BranchState::of(*model).remoteNames(), QStringList{QStringLiteral("origin")});
        QVERIFY(!run(model->addRemote(QStringLiteral("origin"), QStringLiteral("/two"))));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Add remote failed")));
        // Gives push its own URL, so the edits below can show that they leave it alone. Without
        // one, git reports the fetch URL for both, as with "taken /t /t" further down.
        repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--push"),
                  QStringLiteral("origin"), QStringLiteral("/pushed")});
        QList<Remote> remotes = run(model->loadRemotes());
        QCOMPARE(described(remotes), QStringList{QStringLiteral("origin /one /pushed")});

        // Each edit runs only what changed; the push URL plays no part.
        const struct {
            const char* name;
            QString newName, url;
            QString expected;
        } edits[] = {
            {"nothing", QStringLiteral("origin"), QStringLiteral("/one"),
             QStringLiteral("origin /one /pushed")},
            {"the URL", QStringLiteral("origin"), QStringLiteral("/two"),
             QStringLiteral("origin /two /pushed")},
            {"the name", QStringLiteral("home"), QStringLiteral("/two"), QStringLiteral("home /two /pushed")},
            {"both", QStringLiteral("away"), QStringLiteral("/three"), QStringLiteral("away /three /pushed")},
        };
        // The rows build on each other: remotes.first() is the result of the row before. "the
        // name" starts from origin with /two and changes only the name, so reordering the rows
        // breaks the expected lines.
        for (const auto& each : edits) {
            LoadCounter loads(*model);
            QVERIFY2(run(model->editRemote(remotes.first(), each.newName, each.url)), each.name);
            // Holds for the "nothing" row too: an edit that changes no value still causes a load.
            QVERIFY(loads.count > 0);
            remotes = run(model->loadRemotes());
            QCOMPARE(described(remotes), QStringList{each.expected});
        }

        // A refused rename keeps the new URL.
        repo.git(
            {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("taken"), QStringLiteral("/t")});
        OperationStatus::of(*model).dismissErrorMessage();
        // The URL is changed before the rename is tried, and is not rolled back: git refuses the
        // name "taken", yet away keeps /four.
        QVERIFY(!run(model->editRemote(remotes.first(), QStringLiteral("taken"), QStringLiteral("/four"))));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Edit remote failed")));
        QCOMPARE(described(run(model->loadRemotes())),
                 (QStringList{QStringLiteral("away /four /pushed"), QStringLiteral("taken /t /t")}));

        // Clears what earlier steps may have posted, so an empty notice afterwards shows that a
        // removal posts none.
        OperationStatus::of(*model).dismissNotice();
        run(model->removeRemote(QStringLiteral("taken")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(described(run(model->loadRemotes())), QStringList{QStringLiteral("away /four /pushed")});
        settle(*model);
    }

    void fetchingOneRemoteCarriesItsName() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto upstream = repo.addBareRemote(QStringLiteral("upstream"));
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("upstream"),
                  QStringLiteral("main")});
        // A path that does not exist makes the second fetch fail without any network.
        repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("broken"),
                  QStringLiteral("/no/such")});
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QStringList labels;
        // The operation label is gone again when run returns, so it is logged at each change, with
        // "-" for no operation.
        connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, model.get(), [&] {
            labels.append(OperationStatus::of(*model).operation().value_or(QStringLiteral("-")));
        });

        run(model->fetchRemote(QStringLiteral("upstream")));
        QCOMPARE(labels, (QStringList{QStringLiteral("Fetch upstream"), QStringLiteral("-")}));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Fetched upstream."));
        QVERIFY(!repo.git({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                           QStringLiteral("refs/remotes/upstream/main")})
                     .isEmpty());
        // Fetching a single remote leaves the remote tags without a value.
        QCOMPARE(BranchState::of(*model).remoteTags(), std::nullopt);

        run(model->fetchRemote(QStringLiteral("broken")));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Fetch broken failed")));
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelRemotesTest)
#include "test_repository_model_remotes.moc"
