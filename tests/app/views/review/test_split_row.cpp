#include "app/views/review/split_row.h"

#include <QTest>

using namespace corvask;

namespace {

// A hunk from a shape: "c" context, "a" added, "r" removed; each line's text is its kind and index.
DiffHunk hunkOf(const QString& shape) {
    DiffHunk hunk;
    for (int i = 0; i < shape.size(); ++i) {
        DiffLine line;
        line.kind = shape[i] == u'c'   ? DiffLine::Kind::context
                    : shape[i] == u'a' ? DiffLine::Kind::added
                                       : DiffLine::Kind::removed;
        line.text = shape[i] + QString::number(i);
        hunk.lines.append(line);
    }
    return hunk;
}

// Rows as "left|right" of line texts, "." for an absent side.
QString describe(const QList<SplitRow>& rows) {
    QStringList out;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].id != i) return QStringLiteral("row %1 has id %2").arg(i).arg(rows[i].id);
        auto side = [](const std::optional<SplitRow::Side>& s) {
            if (!s) return QStringLiteral(".");
            if (s->line.text.mid(1).toInt() != s->index) return QStringLiteral("bad index");
            return s->line.text;
        };
        out.append(side(rows[i].left) + u'|' + side(rows[i].right));
    }
    return out.join(u' ');
}

} // namespace

class SplitRowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void pairsLinesIntoRows_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("rows");
        QTest::newRow("two removed, three added") << "rraaa"
                                                  << "r0|a2 r1|a3 .|a4";
        QTest::newRow("an addition before a removal") << "ar"
                                                      << ".|a0 r1|.";
        QTest::newRow("context stands on both sides") << "c"
                                                      << "c0|c0";
        QTest::newRow("three removed, one added") << "rrra"
                                                  << "r0|a3 r1|. r2|.";
        QTest::newRow("only additions") << "caac"
                                        << "c0|c0 .|a1 .|a2 c3|c3";
        QTest::newRow("runs end at context, a removal after an addition starts one")
            << "rcara"
            << "r0|. c1|c1 .|a2 r3|a4";
        QTest::newRow("empty hunk") << ""
                                    << "";
    }
    void pairsLinesIntoRows() {
        QFETCH(QString, shape);
        QFETCH(QString, rows);
        const DiffHunk hunk = hunkOf(shape);
        QCOMPARE(describe(SplitRow::rows(hunk)), rows);
        QCOMPARE(SplitRow::count(hunk), int(SplitRow::rows(hunk).size()));
        // Read a few rows at a time, as a huge hunk is, the rows are the same and hold every line.
        for (const int limit : {1, 2, 3}) {
            SplitRow::Reader reader(hunk);
            QList<SplitRow> pieces;
            int lines = 0;
            for (int reads = 0; !reader.atEnd() && reads <= shape.size(); ++reads)
                lines += reader.read(pieces, limit);
            QVERIFY(reader.atEnd());
            QCOMPARE(describe(pieces), rows);
            QCOMPARE(lines, int(shape.size()));
        }
    }
};

QTEST_GUILESS_MAIN(SplitRowTest)
#include "test_split_row.moc"
