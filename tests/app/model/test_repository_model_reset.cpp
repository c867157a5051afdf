/*
 * Runs resets, bisects and submodule updates of a RepositoryModel against real git repositories in
 * temporary directories, and checks the words the user gets to see. The model tests start the
 * model first, and what they then change behind its back, by a direct commit, a switch or a bisect
 * start, is followed by a refresh before the model acts on it. Results are read from
 * OperationStatus, where a success leaves a notice and a failure an error message, and then
 * compared with HEAD or with files on disk.
 */
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "kit/history/bisect_status.h"
#include "kit/history/commit.h"
#include "kit/history/reset_mode.h"
#include "kit/history/reset_preview.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/operation_status_writer.h"

#include <QDir>

using namespace corvask;
using namespace corvask::testing;

namespace {
// Only the hash is filled in; the previews and resets below need nothing else of the commit.
Commit commitOf(const QString& hash) {
    Commit commit;
    commit.hash = hash;
    return commit;
}
} // namespace

class RepositoryModelResetTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void resettingSaysWhereTheChangesWent() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("a.txt"), "1\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const struct {
            ResetMode mode;
            QString tail;
        } cases[] = {
            {ResetMode::soft, QStringLiteral(". The changes of the commits it left are staged.")},
            {ResetMode::mixed,
             QStringLiteral(". The changes of the commits it left are in the working tree.")},
            {ResetMode::hard, QStringLiteral(". The commits it left can still be found in the reflog.")},
        };
        // The soft and mixed resets leave the "2" behind in the index or the working tree, so each
        // round first cleans up. It then puts one new commit on top of first, which is the single
        // commit the preview must list as leaving.
        for (const auto& each : cases) {
            repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
            repo.commitFile(QStringLiteral("a.txt"), "2\n");
            run(model->refresh());
            // Taken before the reset, while the new commit is still ahead of first, and then
            // handed to reset().
            const std::optional<ResetPreview> preview = run(model->resetPreview(commitOf(first)));
            QVERIFY(preview);
            QCOMPARE(preview->leaving.size(), 1);
            run(model->reset(commitOf(first), each.mode, preview));
            QCOMPARE(OperationStatus::of(*model).notice(),
                     QStringLiteral("Moved main to ") + first.left(7) + each.tail);
            QCOMPARE(repo.head(), first);
        }
        QCOMPARE(run(model->resetPreview(commitOf(QStringLiteral("no-such")))), std::nullopt);

        // With HEAD detached there is no branch to name, so the notice says HEAD in place of main.
        // No preview is passed here, and only the text up to the full stop is checked.
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        run(model->refresh());
        run(model->reset(commitOf(first), ResetMode::mixed, std::nullopt));
        QVERIFY(OperationStatus::of(*model).notice().value_or(QString()).startsWith(
            QStringLiteral("Moved HEAD to ") + first.left(7) + QLatin1Char('.')));
        // Cleared so that the last check shows that the failed reset below set no notice of its
        // own.
        OperationStatus::of(*model).dismissNotice();
        // A well-formed hash that names no commit in this repository, so git itself refuses the
        // reset.
        run(model->reset(commitOf(QStringLiteral("0000000000000000000000000000000000000001")),
                         ResetMode::hard, std::nullopt));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Reset failed")));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        settle(*model);
    }

    void bisectNotices_data() {
        QTest::addColumn<std::optional<QString>>("testing");
        QTest::addColumn<std::optional<QString>>("firstBad");
        QTest::addColumn<QString>("notice");
        // Hashes are cut to seven characters: "abcdef0123" is shown as abcdef0.
        QTest::newRow("found") << std::optional<QString>() << std::optional<QString>("abcdef0123")
                               << "Found it: abcdef0 is the first bad commit.";
        QTest::newRow("testing") << std::optional<QString>("1234567890") << std::optional<QString>()
                                 << "Checked out 1234567 to test. Try it, then say Good or Bad.";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>()
                                 << "Checked out the next commit to test. Try it, then say Good or Bad.";
    }
    void bisectNotices() {
        QFETCH(std::optional<QString>, testing);
        QFETCH(std::optional<QString>, firstBad);
        QFETCH(QString, notice);
        QCOMPARE(RepositoryModel::bisectNotice(testing, firstBad), notice);
    }

    void bisectFindsTheFirstBadCommitAndEnds() {
        TempRepo repo;
        QStringList commits;
        for (int i = 0; i < 8; ++i)
            commits.append(repo.commitFile(QStringLiteral("n.txt"), QByteArray::number(i) + '\n'));
        // Commits 0 to 4 count as good and 5 to 7 as bad, which agrees with the last commit given
        // as bad and the first as good below.
        const int firstBad = 5;
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        repo.repository().bisectStart(commits.last(), commits.first());
        run(model->refresh());
        // Stops once the state names a first bad commit. The limit of ten steps lets a bisect that
        // never gets there fail at the notice check instead of looping forever.
        for (int step = 0;
             step < 10 && !(HistoryState::of(*model).bisect() && HistoryState::of(*model).bisect()->firstBad);
             ++step) {
            // The place of HEAD in the list decides the verdict. A commit not in the list would
            // give -1 and pass for a good one, hence the check.
            const int tested = commits.indexOf(repo.head());
            QVERIFY(tested >= 0);
            run(model->markBisect(tested >= firstBad ? BisectVerdict::bad : BisectVerdict::good));
            QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        }
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Found it: ") +
                                                           commits.at(firstBad).left(7) +
                                                           QStringLiteral(" is the first bad commit."));
        run(model->stopBisect());
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The bisect ended, and main is back where it started."));
        QCOMPARE(HistoryState::of(*model).bisect(), std::nullopt);
        QCOMPARE(repo.head(), commits.last());

        // No bisect is running any more, so a verdict must end in an error.
        run(model->markBisect(BisectVerdict::good));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Bisect failed")));
        settle(*model);
    }

    void submodulesAreCheckedOut() {
        TempRepo library;
        library.commitFile(QStringLiteral("lib.txt"), "lib\n");
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Git by default refuses to clone a submodule from a local path, so the file protocol is
        // allowed for this one command.
        repo.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"),
                  QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("--quiet"),
                  library.path(), QStringLiteral("lib")});
        repo.commit(QStringLiteral("add lib"));
        // Empties the lib folder but keeps the clone under .git/modules, so the first update can
        // check it out from there.
        repo.git({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("--quiet"),
                  QStringLiteral("--force"), QStringLiteral("lib")});
        QVERIFY(!repo.exists(QStringLiteral("lib/lib.txt")));
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        run(model->updateSubmodules());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Submodules are checked out at the commits this repository records."));
        QCOMPARE(repo.read(QStringLiteral("lib/lib.txt")), QByteArray("lib\n"));

        // A source that is gone: the failure, and the notice as it was.
        repo.git({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("--quiet"),
                  QStringLiteral("--force"), QStringLiteral("lib")});
        // Without the stored clone the update has to fetch again, and so depends on the address
        // set next.
        QVERIFY(QDir(repo.file(QStringLiteral(".git/modules"))).removeRecursively());
        // The deinit also dropped the address from the repository's own config, so the one in
        // .gitmodules is used again.
        repo.git({QStringLiteral("config"), QStringLiteral("--file"), QStringLiteral(".gitmodules"),
                  QStringLiteral("submodule.lib.url"), QStringLiteral("/no/such/library")});
        OperationStatusWriter::setNotice(OperationStatus::of(*model), QStringLiteral("earlier"));
        run(model->updateSubmodules());
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Update submodules failed")));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("earlier"));
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelResetTest)
#include "test_repository_model_reset.moc"
