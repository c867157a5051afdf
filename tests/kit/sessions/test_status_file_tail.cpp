#include "kit/sessions/status_file_tail.h"
#include "support/isolation.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvask;

namespace {

// What this thread has read through system calls, by the kernel's own count.
struct Reads {
    qint64 bytes = 0;
    qint64 calls = 0;
    qint64 ownBytes = 0; // of the one call that took this count, which the next count includes
};

Reads readsSoFar() {
    Reads reads;
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return reads;
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    reads.ownBytes = std::max<ssize_t>(got, 0);
    for (const QByteArray& line : QByteArray(text, reads.ownBytes).split('\n')) {
        if (line.startsWith("rchar: ")) reads.bytes = line.mid(7).toLongLong();
        if (line.startsWith("syscr: ")) reads.calls = line.mid(7).toLongLong();
    }
    return reads;
}

// What `look` reads; -1 calls when the kernel's count cannot be had.
template <typename Look> Reads readsOf(Look look) {
    const Reads before = readsSoFar();
    look();
    const Reads after = readsSoFar();
    if (before.calls == 0) return {0, -1};
    return {after.bytes - before.bytes - before.ownBytes, after.calls - before.calls - 1};
}

} // namespace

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
        const Reads reads = readsOf([&] { QCOMPARE(tail.next(path()), QByteArray("idle\n")); });
        QVERIFY(reads.bytes <= StatusFileTail::mostPerLook);
        QCOMPARE(reads.calls, 1);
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

        // Waiting for a FIFO's other end would hang here.
        StatusFileTail tail;
        QCOMPARE(readsOf([&] { QCOMPARE(tail.next(path()), QByteArray()); }).calls, 0);
        StatusFileTail::prepare(path());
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
