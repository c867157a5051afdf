#include "kit/process/child_process.h"
#include "support/isolation.h"

#include <QElapsedTimer>
#include <QTest>

using namespace corvask;

class ChildProcessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void endsWithTheChildWhenADescendantHoldsTheOutputs_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        // A hook that starts a server in the background leaves it holding git's outputs.
        QTest::newRow("success") << "echo first; sleep 30 & echo last" << 0 << QByteArray("first\nlast\n");
        QTest::newRow("failure") << "sleep 30 & printf 'no newline'; exit 3" << 3 << QByteArray("no newline");
        QTest::newRow("killed") << "sleep 30 & echo before; kill -KILL $$" << 128 + 9
                                << QByteArray("before\n");
    }
    void endsWithTheChildWhenADescendantHoldsTheOutputs() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QByteArray, output);
        ChildProcessRequest request;
        request.program = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), script};
        QElapsedTimer clock;
        clock.start();
        const ChildProcessResult result = ChildProcess::run(request);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(result.exitStatus, status);
        QVERIFY(!result.timedOut);
        QCOMPARE(result.standardOutput, output);
    }
};

CORVASK_TEST_MAIN(ChildProcessTest)
#include "test_child_process.moc"
