/*
 * Checks how SharedLines::forEachLine cuts a text at line feeds and hands the lines to a callback.
 * The first test compares the lines and the returned flag, row by row; the second changes, copies
 * and drops lines to show that none disturbs another.
 */
#include "kit/git/shared_lines.h"
#include "support/isolation.h"

using namespace corvask;

class SharedLinesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void splitsAtLineFeeds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("endsWithLineFeed");
        QTest::newRow("empty") << QString() << QStringList{QString()} << false;
        // Gives the same single empty line as the empty text, so only the returned flag tells the
        // two apart.
        QTest::newRow("one line feed") << QStringLiteral("\n") << QStringList{QString()} << true;
        QTest::newRow("no final feed")
            << QStringLiteral("a\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << false;
        QTest::newRow("final feed") << QStringLiteral("a\nb\n")
                                    << QStringList{QStringLiteral("a"), QStringLiteral("b")} << true;
        // Four line feeds end four lines; the last feed opens no fifth.
        QTest::newRow("blank lines") << QStringLiteral("\n\nx\n\n")
                                     << QStringList{QString(), QString(), QStringLiteral("x"), QString()}
                                     << true;
        QTest::newRow("carriage returns stay")
            << QStringLiteral("a\r\nb\r") << QStringList{QStringLiteral("a\r"), QStringLiteral("b\r")}
            << false;
    }

    void splitsAtLineFeeds() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(bool, endsWithLineFeed);
        QStringList taken;
        QCOMPARE(SharedLines::forEachLine(text, [&taken](QString line) { taken.append(std::move(line)); }),
                 endsWithLineFeed);
        QCOMPARE(taken, lines);
        QCOMPARE(text.count(u'\0'), 0); // the caller's copy is not the one cut up
    }

    // Lines share one buffer, yet each behaves as a string of its own.
    void linesStayIndependentStrings() {
        QStringList lines;
        SharedLines::forEachLine(QStringLiteral("first\nsecond\nthird"),
                                 [&lines](QString line) { lines.append(std::move(line)); });
        // Index size() is one past the text, where QString promises a terminator. For "first" that
        // is index 5, where the source had its line feed.
        for (const QString& line : lines)
            QCOMPARE(line.utf16()[line.size()], u'\0');
        // An append made in place would run over "second", which follows in the text.
        lines[0].append(QStringLiteral(" changed"));
        lines[1][0] = u'S';
        QCOMPARE(lines, QStringList({QStringLiteral("first changed"), QStringLiteral("Second"),
                                     QStringLiteral("third")}));
        // The copy must keep its characters alive after the list lets go of its lines.
        const QString kept = lines[2];
        lines.clear();
        QCOMPARE(kept, QStringLiteral("third"));
    }
};

CORVASK_TEST_MAIN(SharedLinesTest)
#include "test_shared_lines.moc"
