#include "kit/syntax/grapheme_clusters.h"
#include "support/isolation.h"

#include <QTextBoundaryFinder>

using namespace corvask;

namespace {

// Where Qt's own grapheme rules start each character, then the text's length.
std::vector<int> qtBoundaries(const QString& text) {
    std::vector<int> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.push_back(int(at));
    starts.push_back(int(text.size()));
    return starts;
}

QString describe(const std::vector<int>& starts) {
    QStringList parts;
    for (const int start : starts)
        parts << QString::number(start);
    return parts.join(QLatin1Char(' '));
}

// Every code unit from the first printable one up to the last before the combining marks.
QString belowCombiningMarks() {
    QString text;
    for (char16_t unit = 0x20; unit < 0x300; ++unit)
        text += QChar(unit);
    return text;
}

} // namespace

class GraphemeClustersTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Text below U+0300 takes a short way past ICU; it and the texts that need ICU both cut where
    // Qt's grapheme rules cut.
    void cutsWhereTheUnicodeRulesCut_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ASCII") << QStringLiteral("int x = 1;");
        QTest::newRow("Latin-1 and Latin Extended") << QStringLiteral("größe première ŀ ǅ ʼ");
        QTest::newRow("every unit below the combining marks") << belowCombiningMarks();
        QTest::newRow("CR LF, lone CR and LF") << QStringLiteral("a\r\nb\rc\nd\n\r");
        QTest::newRow("controls and a soft hyphen") << QStringLiteral("\t\x01x\u00ADy\x7F\u0085z");
        QTest::newRow("a combining mark after a Latin letter") << QStringLiteral("caf\u0065\u0301 x");
        QTest::newRow("a combining mark after CR LF") << QStringLiteral("\r\n\u0301a");
        QTest::newRow("an emoji with a skin tone") << QStringLiteral("ok \U0001F44D\U0001F3FD!");
        QTest::newRow("Hangul jamo") << QStringLiteral("\u1100\u1161\u11A8 ü");
        QTest::newRow("a variation selector") << QStringLiteral("ß\u270C\uFE0F");
    }
    void cutsWhereTheUnicodeRulesCut() {
        QFETCH(QString, text);
        QCOMPARE(describe(GraphemeClusters::boundaries(text)), describe(qtBoundaries(text)));
    }
};

CORVASK_TEST_MAIN(GraphemeClustersTest)
#include "test_grapheme_clusters.moc"
