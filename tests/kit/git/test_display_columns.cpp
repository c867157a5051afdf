/*
 * Measures short texts with DisplayColumns::width and compares each result with a column count
 * written by hand. The data method fills a table of named rows, and Qt Test runs the measuring
 * method once for each row, so a wrong width is reported under the name of its row.
 */
#include "kit/git/display_columns.h"
#include "support/isolation.h"

using namespace corvask;

class DisplayColumnsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void measuresColumns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("ascii") << QStringLiteral("let x = 1;") << 10;
        QTest::newRow("tab") << QStringLiteral("\t") << 4;
        // A tab adds 4 wherever it stands and does not advance to a stop: 2 + 4 + 1 = 7, where
        // stops at every fourth column would give 5.
        QTest::newRow("tab without stops") << QStringLiteral("ab\tc") << 7;
        QTest::newRow("other control") << QStringLiteral("\r\x1b") << 2;
        QTest::newRow("ideographs") << QStringLiteral("漢字") << 4;
        QTest::newRow("hangul and full-width") << QStringLiteral("한Ａ") << 4;
        QTest::newRow("combining acute") << QStringLiteral("e\u0301") << 1;
        QTest::newRow("enclosing mark") << QStringLiteral("1\u20DD") << 1;
        QTest::newRow("emoji with variation selector") << QStringLiteral("\U0001F600\uFE0F") << 2;
        // The joiner adds nothing and the pair is not merged into one glyph: 2 + 0 + 2.
        QTest::newRow("joined emoji") << QStringLiteral("\U0001F468\u200D\U0001F469") << 4;
        QTest::newRow("heart outside the wide ranges") << QStringLiteral("\u2764\uFE0F") << 1;
        // Three pairs, each with a wide code point followed by its narrow neighbour: (2 + 1) * 3 =
        // 9.
        QTest::newRow("range edges") << QStringLiteral("\u115F\u1160\u303E\u303F\U0001FAFF\U0001FB00") << 9;
        QTest::newRow("supplementary ideograph") << QStringLiteral("\U00020000") << 2;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 1;
    }

    void measuresColumns() {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QCOMPARE(DisplayColumns::width(text), columns);
    }
};

CORVASK_TEST_MAIN(DisplayColumnsTest)
#include "test_display_columns.moc"
