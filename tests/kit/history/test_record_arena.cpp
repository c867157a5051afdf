#include "kit/history/record_arena.h"
#include "support/isolation.h"

#include <QTest>

using namespace corvask;

namespace {

// `count` records as a log prints them, each of eight fields ended by a zero byte and the next one
// after a line feed; the fifth of them has a long message.
QList<QByteArray> records(int count) {
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i) {
        QByteArray text = (i ? "\n" : "") + QByteArray::number(i).rightJustified(40, 'a') + '\0';
        for (const QByteArray& field :
             {QByteArray("p"), QByteArray("Ann"), QByteArray("ann@x"), QByteArray("1700000000"), QByteArray(),
              QByteArray("Subject"), QByteArray(i == 4 ? 5000 : 3, 'm')})
            text += field + '\0';
        list << text;
    }
    return list;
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
        QTest::newRow("byte by byte, one at a time") << 1 << 1;
        QTest::newRow("odd pieces, pages of three") << 7 << 3;
        QTest::newRow("large pieces, pages of seven") << 4096 << 7;
        QTest::newRow("the whole output, taken in one") << 1000000 << 1000;
    }
    void takesWholeRecordsInOrder() {
        QFETCH(int, piece);
        QFETCH(int, page);
        const QList<QByteArray> expected = records(40);
        const QByteArray output = expected.join();
        RecordArena arena;
        QByteArray taken;
        qsizetype whole = 0;
        for (qsizetype at = 0; at < output.size(); at += piece) {
            arena.append(QByteArrayView(output).sliced(at, std::min<qsizetype>(piece, output.size() - at)));
            // Every whole record appended so far, and none more, is held or taken.
            const qsizetype ended = output.first(std::min(output.size(), at + piece)).count('\0') / 8;
            QCOMPARE(whole + arena.count(), ended);
            if (arena.count() >= page) {
                QCOMPARE(arena.front(), QByteArrayView(expected.at(whole)));
                taken += arena.takeFront(page);
                whole += page;
            }
        }
        taken += arena.takeFront(1000);
        QCOMPARE(arena.count(), 0);
        QVERIFY(arena.front().isEmpty());
        QCOMPARE(taken, output);
    }

    // A record cut short at the output's end stays out.
    void anUnfinishedRecordIsNone() {
        const QByteArray output = records(2).join();
        RecordArena arena;
        arena.append(QByteArrayView(output).chopped(1));
        QCOMPARE(arena.count(), 1);
        QCOMPARE(arena.takeFront(5), records(1).first());
        QVERIFY(arena.takeFront(5).isEmpty());
    }
};

CORVASK_TEST_MAIN(RecordArenaTest)
#include "test_record_arena.moc"
