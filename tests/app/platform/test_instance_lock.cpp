#include "app/platform/instance_lock.h"
#include "support/isolation.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace corvask;

class InstanceLockTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The lock of a process that ended, however it ended, is free again.
    void aSecondInstanceFindsTheFirstUntilItEnds() {
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/data/instance.lock");
        auto first = std::make_unique<InstanceLock>(path);
        QVERIFY(first->hold());
        InstanceLock second(path);
        QVERIFY(!second.hold());
        first.reset();
        QVERIFY(second.hold());
    }

    // A lock file that cannot be used says nothing of another instance.
    void aFifoInItsPlaceNeitherHangsNorStopsTheLaunch() {
        QTemporaryDir folder;
        const QString path = folder.path() + QStringLiteral("/instance.lock");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        InstanceLock lock(path);
        QVERIFY(lock.hold());
    }
};

CORVASK_TEST_MAIN(InstanceLockTest)

#include "test_instance_lock.moc"
