#include "kit/history/record_arena.h"
#include "support/isolation.h"

#include <QTest>

using namespace corvask;

namespace {

// `count` records as a log prints them, each of eight fields ended by a zero byte and the next one
// after a line feed, with messages of `length` bytes; the fifth of them has a long one.
QList<QByteArray> records(int count, int length = 3) {
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i) {
        QByteArray text = (i ? "\n" : "") + QByteArray::number(i).rightJustified(40, 'a') + '\0';
        for (const QByteArray& field :
             {QByteArray("p"), QByteArray("Ann"), QByteArray("ann@x"), QByteArray("1700000000"), QByteArray(),
              QByteArray("Subject"), QByteArray(i == 4 ? 5000 : length, 'm')})
            text += field + '\0';
        list << text;
    }
    return list;
}

// The line feed between records may go with an arena emptied before the next record begins: readers
// skip it. The records of these tests hold no other.
QByteArray withoutLineFeeds(QByteArrayView bytes) {
    return bytes.toByteArray().replace('\n', QByteArray());
}

} // namespace

class RecordArenaTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // However git's output is cut into reads and however many are taken at once, the records come out
    // whole, in order, and each once; a record not yet ended is never one.
    void takesWholeRecordsInOrder_data() {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::newRow("byte by byte, one at a time") << 1 << 1 << 40 << 3;
        QTest::newRow("odd pieces, pages of three") << 7 << 3 << 40 << 3;
        QTest::newRow("large pieces, pages of seven") << 4096 << 7 << 40 << 3;
        QTest::newRow("tens of megabytes, in pipe reads and pages") << 65536 << 300 << 80000 << 400;
        QTest::newRow("the whole output, taken in one") << 1000000 << 1000000 << 40 << 3;
    }
    void takesWholeRecordsInOrder() {
        QFETCH(int, piece);
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(int, length);
        const QList<QByteArray> expected = records(count, length);
        const QByteArray output = expected.join();
        // The largest output fills more than one buffer.
        QVERIFY(count < 1000 || output.size() > 32 << 20);
        RecordArena arena;
        QByteArray taken;
        qsizetype whole = 0;
        qsizetype fields = 0;
        for (qsizetype at = 0; at < output.size(); at += piece) {
            const QByteArrayView bytes =
                QByteArrayView(output).sliced(at, std::min<qsizetype>(piece, output.size() - at));
            arena.append(bytes);
            // Every whole record appended so far, and none more, is held or taken.
            fields += bytes.count('\0');
            QCOMPARE(whole + arena.count(), fields / 8);
            if (arena.count() >= page) {
                QCOMPARE(withoutLineFeeds(arena.front()), withoutLineFeeds(expected.at(whole)));
                taken += arena.takeFront(page);
                whole += page;
            }
        }
        taken += arena.takeFront(count);
        QCOMPARE(arena.count(), 0);
        QVERIFY(arena.front().isEmpty());
        QVERIFY(withoutLineFeeds(taken) == withoutLineFeeds(output));
    }

    // A record cut short at the output's end stays out.
    void anUnfinishedRecordIsNone() {
        const QByteArray output = records(2).join();
        RecordArena arena;
        arena.append(QByteArrayView(output).chopped(1));
        QCOMPARE(arena.count(), 1);
        QCOMPARE(withoutLineFeeds(arena.takeFront(5)), records(1).first());
        QVERIFY(arena.takeFront(5).isEmpty());
    }
};

CORVASK_TEST_MAIN(RecordArenaTest)
#include "test_record_arena.moc"
