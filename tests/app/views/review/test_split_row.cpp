#include "app/views/review/split_row.h"
#include "kit/git/inline_change.h"

#include <QRandomGenerator>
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

// The rows made a run of changes at a time: the k-th removed line of a run and the k-th added line
// after it share a row, and the longer side's other lines stand alone.
QList<SplitRow> rowsByRuns(const DiffHunk& hunk) {
    QList<SplitRow> rows;
    const QList<DiffLine>& lines = hunk.lines;
    auto side = [&](int index) { return std::optional(SplitRow::Side{index, lines[index]}); };
    for (int next = 0; next < lines.size();) {
        if (lines[next].kind == DiffLine::Kind::context) {
            rows.append(SplitRow{int(rows.size()), side(next), side(next)});
            ++next;
            continue;
        }
        const int removed = next;
        while (next < lines.size() && lines[next].kind == DiffLine::Kind::removed)
            ++next;
        const int added = next;
        while (next < lines.size() && lines[next].kind == DiffLine::Kind::added)
            ++next;
        for (int k = 0; k < std::max(added - removed, next - added); ++k)
            rows.append(SplitRow{int(rows.size()), k < added - removed ? side(removed + k) : std::nullopt,
                                 k < next - added ? side(added + k) : std::nullopt});
    }
    return rows;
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
        const std::vector<int> partners = InlineChange::partners(hunk);
        QCOMPARE(SplitRow::count(partners), int(SplitRow::rows(hunk).size()));
        // Read a few lines at a time, as a huge hunk is, the rows are the same and hold every line.
        for (const int limit : {1, 2, 3}) {
            SplitRow::Reader reader(hunk, partners);
            QList<SplitRow> pieces;
            int lines = 0;
            for (int reads = 0; !reader.atEnd() && reads <= shape.size(); ++reads)
                lines += reader.read(pieces, limit);
            QVERIFY(reader.atEnd());
            QCOMPARE(describe(pieces), rows);
            QCOMPARE(lines, int(shape.size()));
        }
    }

    // Each line placed by its partner makes the rows a run at a time would: in random hunks of long and
    // short runs, and in a huge one with unequal sides, read a few lines at a time.
    void makesTheRowsOfRunsOfChanges() {
        QRandomGenerator random(5);
        QStringList shapes{QString(QStringLiteral("r")).repeated(30'000) +
                           QString(QStringLiteral("a")).repeated(20'000) + QStringLiteral("c")};
        for (int round = 0; round < 200; ++round) {
            QString shape;
            for (int runs = random.bounded(1, 8); runs > 0; --runs)
                shape +=
                    QString(QChar(u"cra"[random.bounded(3)])).repeated(random.bounded(1, round % 3 ? 4 : 20));
            shapes.append(shape);
        }
        for (const QString& shape : std::as_const(shapes)) {
            const DiffHunk hunk = hunkOf(shape);
            const QList<SplitRow> expected = rowsByRuns(hunk);
            QVERIFY2(SplitRow::rows(hunk) == expected, qPrintable(shape.left(80)));
            const std::vector<int> partners = InlineChange::partners(hunk);
            QCOMPARE(SplitRow::count(partners), int(expected.size()));
            SplitRow::Reader reader(hunk, partners);
            QList<SplitRow> pieces;
            while (!reader.atEnd())
                reader.read(pieces, 5);
            QVERIFY2(pieces == expected, qPrintable(shape.left(80)));
        }
    }
};

QTEST_GUILESS_MAIN(SplitRowTest)
#include "test_split_row.moc"
