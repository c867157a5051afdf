#include "kit/error.h"
#include "kit/git/concurrent_reads.h"
#include "support/isolation.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

using namespace corvask;

class ConcurrentReadsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The first failure in the order taken comes back as itself, not as the pool's wrapper, so a
    // caller's catch of its own error type still works; the other results still arrive.
    void keepsTheFirstFailureAsItWasThrown_data() {
        QTest::addColumn<QList<int>>("failing"); // indexes of the reads that throw
        QTest::addColumn<QString>("rethrown");   // empty: none
        QTest::newRow("none") << QList<int>{} << QString();
        QTest::newRow("the second") << QList<int>{1} << QStringLiteral("read 1");
        QTest::newRow("two, the first taken wins") << QList<int>{2, 0} << QStringLiteral("read 0");
    }
    void keepsTheFirstFailureAsItWasThrown() {
        QFETCH(QList<int>, failing);
        QFETCH(QString, rethrown);
        QList<QFuture<int>> started;
        for (int i = 0; i < 3; ++i)
            started.append(ConcurrentReads::start([i, fails = failing.contains(i)] {
                if (fails) throw PlainError(QStringLiteral("read ") + QString::number(i));
                return i * 10;
            }));
        ConcurrentReads reads;
        QList<int> results;
        for (QFuture<int>& read : started)
            results.append(reads.take(read));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(results[i], failing.contains(i) ? 0 : i * 10);
        try {
            reads.finish();
            QVERIFY(rethrown.isEmpty());
        } catch (const PlainError& error) {
            QCOMPARE(error.errorDescription(), rethrown);
        }
    }

    // With every thread of the pool taken by work that waits for the reads, a read still runs: the
    // thread that takes it runs it.
    void aFullPoolStillReads() {
        QThreadPool& pool = *QThreadPool::globalInstance();
        QSemaphore released;
        const int threads = pool.maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool.start([&released] { released.acquire(); });
        auto read = ConcurrentReads::start([] { return 42; });
        ConcurrentReads reads;
        QCOMPARE(reads.take(read), 42);
        reads.finish();
        released.release(threads);
        pool.waitForDone();
    }
};

CORVASK_TEST_MAIN(ConcurrentReadsTest)
#include "test_concurrent_reads.moc"
