/*
 * Checks that pulling LFS files without git-lfs ends in install instructions, before any operation
 * or load begins. It has a main of its own because the environment must be set up before the test
 * runs.
 */
#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "model_fixture.h"
#include "support/isolation.h"

using namespace corvask;
using namespace corvask::testing;

class RepositoryModelLfsMissingTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void pullingTellsHowToInstallIt() {
        TempRepo repo;
        repo.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        repo.commit();
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // The filter=lfs line is enough for this; git-lfs itself isn't needed to notice it.
        QVERIFY(BranchState::of(*model).usesLFS());
        // Attached after start(), so only loads caused by the pull would count.
        const LoadCounter loads(*model);
        QStringList labels;
        // Would note every change of the running operation, with "-" for its end. An empty list
        // means none was ever started.
        connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, model.get(), [&] {
            labels.append(OperationStatus::of(*model).operation().value_or(QStringLiteral("-")));
        });
        run(model->pullLFS());
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 QStringLiteral(
                     "This repository keeps files in Git LFS, but git-lfs is not installed. Install it "
                     "(install git-lfs with your package manager, then git lfs install) and pull again."));
        QVERIFY(labels.isEmpty());
        QCOMPARE(loads.count, 0);
        settle(*model);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Lives until main returns, so the folder is there for the whole run.
    QTemporaryDir bin;
    corvask::testing::useGitAlone(bin.path());
    corvask::testing::isolate();
    RepositoryModelLfsMissingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_repository_model_lfs_missing.moc"
