/*
 * Runs with a git that lacks the LFS extension: the attributes file still marks the repository as
 * using LFS, but the extension is reported missing and a pull throws.
 */
#include "kit/git/repository.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::TempRepo;

class LfsWithoutExtensionTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void missingExtensionIsNoticedAndPullFails() {
        TempRepo repo;
        repo.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        repo.commit();
        const Repository repository = repo.repository();
        QVERIFY(repository.usesLFS());
        QVERIFY(!repository.lfsInstalled());
        QVERIFY_THROWS_EXCEPTION(GitError, repository.lfsPull());
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared in main so that the folder lasts until the tests have finished.
    QTemporaryDir bin;
    corvask::testing::useGitAlone(bin.path());
    corvask::testing::isolate();
    LfsWithoutExtensionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lfs_without_extension.moc"
