#include "kit/sessions/status_file_tail.h"
#include "support/isolation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvask;

class StatusFileTailTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    QString path() const { return folder.filePath(QStringLiteral("session.status")); }

    void append(const QByteArray& bytes) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(bytes), bytes.size());
    }

  private Q_SLOTS:
    void init() {
        QFile::remove(path());
        StatusFileTail::prepare(path());
    }

    // Each row appends the pieces one after another, taking a look after each.
    void takesWholeShortLines_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("looks");
        QTest::newRow("lines") << QList<QByteArray>{"busy\nidle\n", "waiting\n"}
                               << QList<QByteArray>{"busy\nidle\n", "waiting\n"};
        QTest::newRow("a line still being written waits")
            << QList<QByteArray>{"bu", "sy\nid", "le\n"} << QList<QByteArray>{"", "busy\n", "idle\n"};
        QTest::newRow("over-long line skipped")
            << QList<QByteArray>{"busy\n" + QByteArray(5000, 'x') + "\nidle\n"}
            << QList<QByteArray>{"busy\nidle\n"};
        QTest::newRow("over-long line skipped while still being written")
            << QList<QByteArray>{QByteArray(3000, 'x'), QByteArray(3000, 'x'), "\nidle\n"}
            << QList<QByteArray>{"", "", "idle\n"};
        QTest::newRow("nothing new") << QList<QByteArray>{"idle\n", ""} << QList<QByteArray>{"idle\n", ""};
    }
    void takesWholeShortLines() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, looks);
        StatusFileTail tail;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            append(pieces[i]);
            QCOMPARE(tail.next(path()), looks[i]);
        }
    }

    // 256 MB appended at once (a hole, so the test writes none of it): one look reads a bounded part
    // at the end and finds the report after it.
    void aFloodIsPassedOverQuickly() {
        StatusFileTail tail;
        append("busy\n");
        QCOMPARE(tail.next(path()), QByteArray("busy\n"));
        QVERIFY(::truncate(QFile::encodeName(path()).constData(), 256LL << 20) == 0);
        append("\nidle\n");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(tail.next(path()), QByteArray("idle\n"));
        QVERIFY(clock.elapsed() < 50);
        append("waiting\n");
        QCOMPARE(tail.next(path()), QByteArray("waiting\n"));
    }

    // What others put at the path: nothing is read from it and nothing waits on it, and preparing the
    // session puts a file of its own in its place.
    void readsOnlyARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a file") << "link";
        QTest::newRow("folder") << "folder";
    }
    void readsOnlyARegularFile() {
        QFETCH(QString, kind);
        QFile::remove(path());
        const QByteArray name = QFile::encodeName(path());
        const QString target = folder.filePath(QStringLiteral("elsewhere"));
        {
            QFile other(target);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("idle\n");
        }
        if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        if (kind == QLatin1String("link")) QVERIFY(QFile::link(target, path()));
        if (kind == QLatin1String("folder")) QCOMPARE(::mkdir(name.constData(), 0700), 0);

        QElapsedTimer clock;
        clock.start();
        StatusFileTail tail;
        QCOMPARE(tail.next(path()), QByteArray());
        StatusFileTail::prepare(path());
        QVERIFY(clock.elapsed() < 1000);       // neither waited for a FIFO's other end
        if (kind != QLatin1String("folder")) { // a folder with something in it may stay
            QVERIFY(QFileInfo(path()).isFile() && !QFileInfo(path()).isSymLink());
            append("busy\n");
            QCOMPARE(tail.next(path()), QByteArray("busy\n"));
        }
        QFile other(target);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("idle\n")); // the link's target is left alone
        ::rmdir(name.constData());
    }
};

CORVASK_TEST_MAIN(StatusFileTailTest)
#include "test_status_file_tail.moc"
