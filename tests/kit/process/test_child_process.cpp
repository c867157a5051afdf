/*
 * Runs short shell scripts through ChildProcess::run and checks that a run ends with the script
 * itself, although a background `sleep 600` that it started still holds the inherited output. The
 * rows give the script, the status and the exact output expected. The test puts an assignment to
 * HELD in front of the script, which writes the sleeper's process id to that file, and then uses
 * the file to end the sleeper.
 */
#include "kit/process/child_process.h"
#include "support/child_processes.h"
#include "support/isolation.h"

#include <QTemporaryDir>
#include <QTest>

using namespace corvask;

class ChildProcessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void endsWithTheChildWhenADescendantHoldsTheOutputs_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        // A hook that starts a server in the background leaves it holding git's outputs. `$HELD` names
        // the file that takes the server's process id.
        QTest::newRow("success") << "echo first; sleep 600 & echo $! > \"$HELD\"; echo last" << 0
                                 << QByteArray("first\nlast\n");
        QTest::newRow("failure") << "sleep 600 & echo $! > \"$HELD\"; printf 'no newline'; exit 3" << 3
                                 << QByteArray("no newline");
        // Death by a signal is expected as 128 plus the signal number, the shell convention, so
        // SIGKILL gives 128 + 9 = 137.
        QTest::newRow("killed") << "sleep 600 & echo $! > \"$HELD\"; echo before; kill -KILL $$" << 128 + 9
                                << QByteArray("before\n");
    }
    void endsWithTheChildWhenADescendantHoldsTheOutputs() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QByteArray, output);
        QTemporaryDir folder;
        const QString held = folder.filePath(QStringLiteral("held"));
        ChildProcessRequest request;
        request.program = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), QStringLiteral("HELD='%1'; ").arg(held) + script};
        const ChildProcessResult result = ChildProcess::run(request);
        QVERIFY(testing::killRunningProcess(held)); // the run ended with the child, while the server ran
        QCOMPARE(result.exitStatus, status);
        QVERIFY(!result.timedOut);
        QCOMPARE(result.standardOutput, output);
    }
};

CORVASK_TEST_MAIN(ChildProcessTest)
#include "test_child_process.moc"
