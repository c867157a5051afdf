#include "kit/git/inline_change.h"
#include "support/isolation.h"

#include <QRandomGenerator>

#include <cstring>
#include <string>

using namespace corvask;
using Range = InlineChange::Range;

namespace {

// A hunk from one marker per line: "-" removed, "+" added, " " context.
DiffHunk hunkOf(const char* markers) {
    DiffHunk hunk;
    for (const char* m = markers; *m; ++m) {
        DiffLine line;
        line.kind = *m == '-'   ? DiffLine::Kind::removed
                    : *m == '+' ? DiffLine::Kind::added
                                : DiffLine::Kind::context;
        hunk.lines.append(line);
    }
    return hunk;
}

QString rangesText(const QList<Range>& ranges) {
    QStringList parts;
    for (const Range& range : ranges)
        parts << QStringLiteral("%1..<%2").arg(range.lowerBound).arg(range.upperBound);
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// Words "w000," to "w099,": 200 tokens and 500 characters.
QString numberedWords() {
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("w%1,").arg(i, 3, 10, QLatin1Char('0'));
    return text;
}

QString replaced(QString text, const char* before, const char* after) {
    return text.replace(QLatin1String(before), QLatin1String(after));
}

// The common tokens as a walk over the whole table finds them, cell by cell.
std::vector<bool> commonByTable(const std::vector<int>& a, const std::vector<int>& b) {
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> table(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    std::vector<bool> common(n, false);
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i] == b[j]) {
            common[i++] = true;
            ++j;
        } else if (table[i + 1][j] < table[i][j + 1]) {
            ++j;
        } else {
            ++i;
        }
    }
    return common;
}

} // namespace

class InlineChangeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void pairsRemovedLinesWithTheAddedLinesThatFollow() {
        const QList<std::pair<const char*, QHash<int, int>>> cases{
            {"--+ ", {{0, 2}, {2, 0}}}, // the second removed line stays unpaired
            {"+-+", {{1, 2}, {2, 1}}},  // an added line before any removal stays unpaired
            {"--++", {{0, 2}, {2, 0}, {1, 3}, {3, 1}}},
            {"-+-+", {{0, 1}, {1, 0}, {2, 3}, {3, 2}}}, // a removal after additions starts a new run
            {"- +", {}},                                // context separates them
            {"", {}},
        };
        for (const auto& [markers, expected] : cases)
            QVERIFY2(InlineChange::pairs(hunkOf(markers)) == expected, markers);
    }

    // Read a few lines at a time, as a huge hunk is, the partners are those of the whole hunk, wherever
    // a slice ends: inside a run of removed or added lines, or just before the context that ends it.
    void readsThePartnersOfAHunkInSlices() {
        QRandomGenerator random(11);
        std::vector<std::string> shapes{"", "-", "+", " ", "--+ ", "+-+", "-+-+", "---++ -+ +--"};
        // Runs of one kind, long and short, with or without context between them.
        for (int round = 0; round < 200; ++round) {
            const char* kinds = round % 2 ? " -+" : "-+";
            std::string markers;
            for (int runs = random.bounded(1, 8); runs > 0; --runs)
                markers.append(size_t(random.bounded(1, round % 3 ? 4 : 20)),
                               kinds[random.bounded(int(strlen(kinds)))]);
            shapes.push_back(markers);
        }
        for (const std::string& markers : shapes) {
            const DiffHunk hunk = hunkOf(markers.c_str());
            const std::vector<int> whole = InlineChange::partners(hunk);
            QCOMPARE(whole.size(), size_t(hunk.lines.size()));
            for (const int limit : {1, 2, 3, 7}) {
                InlineChange::PartnerReader reader(hunk);
                qsizetype looked = 0;
                for (int reads = 0; !reader.atEnd(); ++reads) {
                    QVERIFY(reads <= hunk.lines.size());
                    looked += reader.read(limit);
                }
                QCOMPARE(looked, hunk.lines.size());
                QVERIFY2(reader.take() == whole, markers.c_str());
            }
        }
    }

    void findsTheChangedWords_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QList<Range>>("expected");
        const auto row = [](const char* name, const QString& line, const QString& other,
                            QList<Range> expected) { QTest::newRow(name) << line << other << expected; };
        row("identical", QStringLiteral("let x = 1"), QStringLiteral("let x = 1"), {});
        row("against empty", QStringLiteral("let x = 1"), QString(), {});
        row("empty against text", QString(), QStringLiteral("let x = 1"), {});
        row("final digit", QStringLiteral("let total = count + 1"), QStringLiteral("let total = count + 2"),
            {{20, 21}});
        row("final digit, other side", QStringLiteral("let total = count + 2"),
            QStringLiteral("let total = count + 1"), {{20, 21}});
        row("whole word", QStringLiteral("foo(bar)"), QStringLiteral("foo(baz)"), {{4, 7}});
        row("merged over spaces", QStringLiteral("a b c"), QStringLiteral("x y z"), {{0, 5}});
        row("apart over punctuation", QStringLiteral("a.b"), QStringLiteral("x.y"), {{0, 1}, {2, 3}});
        row("apart over a word", QStringLiteral("a keep b"), QStringLiteral("x keep y"), {{0, 1}, {7, 8}});
        row("indentation added", QStringLiteral("    foo()"), QStringLiteral("foo()"), {});
        row("indentation changed", QStringLiteral("  foo()"), QStringLiteral("    foo()"), {});
        row("trailing space trimmed", QStringLiteral("go a  "), QStringLiteral("go b"), {{3, 4}});
        row("exactly a quarter shared", QStringLiteral("k+xx"), QStringLiteral("k-yy"), {{1, 4}});
        row("less than a quarter shared", QStringLiteral("k+xxx"), QStringLiteral("k-yyy"), {});
        row("tie takes the later match", QStringLiteral("a b"), QStringLiteral("b a"), {{0, 1}});

        // Characters, not code units: combining marks and emoji sequences are one character each.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        const QString otherFamily = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F466");
        row("emoji sequence changed", QStringLiteral("cafe\u0301 ") + family + QStringLiteral(" ok"),
            QStringLiteral("cafe\u0301 ") + otherFamily + QStringLiteral(" ok"), {{5, 6}});
        row("after a modified emoji", QStringLiteral("\U0001F44D\U0001F3FD = old"),
            QStringLiteral("\U0001F44D\U0001F3FD = new"), {{4, 7}});
        row("combining mark in a word", QStringLiteral("nai\u0308ve x"), QStringLiteral("naive x"), {{0, 5}});
        row("canonically equal", QStringLiteral("caf\u00E9 au lait"), QStringLiteral("cafe\u0301 au lait"),
            {});

        // 200 × 200 tokens are still compared word by word; 201 × 200 take the character fallback,
        // widened to the whole word and not trimmed of the space it takes in.
        const QString words = numberedWords();
        row("200 by 200 tokens", replaced(replaced(words, "w010", "x010"), "w050", "x050"), words,
            {{50, 54}, {250, 254}});
        row("201 by 200 tokens", replaced(words, "w050,", "w05q ,"), words, {{250, 255}});
        row("fallback, pure insertion into the other", words + QStringLiteral("z"),
            words + QStringLiteral("qz"), {});
        row("fallback, the inserted side", words + QStringLiteral("qz"), words + QStringLiteral("z"),
            {{500, 502}});
        row("fallback, too little shared", words, QStringLiteral("y,") + replaced(words, "w", "v"), {});
    }

    void findsTheChangedWords() {
        QFETCH(QString, line);
        QFETCH(QString, other);
        QFETCH(QList<Range>, expected);
        QCOMPARE(rangesText(InlineChange::ranges(line, other)), rangesText(expected));
    }

    // The bit-parallel rows must pick exactly the tokens that the cell-by-cell table walk picks,
    // across word boundaries of the rows (64 and 128 columns) and with many ties.
    void commonTokensMatchTheTableWalk() {
        QRandomGenerator random(7);
        for (int round = 0; round < 3000; ++round) {
            const int alphabet = 1 + random.bounded(round % 3 == 0 ? 3 : 12);
            const auto tokens = [&](int count) {
                std::vector<int> ids(static_cast<size_t>(count), 0);
                for (int& id : ids)
                    id = random.bounded(alphabet);
                return ids;
            };
            const int lengths[] = {0, 1, 63, 64, 65, 128, 129};
            const int n = round < 49 ? lengths[round % 7] : random.bounded(150);
            const int m = round < 49 ? lengths[round / 7] : random.bounded(200);
            const std::vector<int> a = tokens(n), b = tokens(m);
            QVERIFY2(InlineChange::commonTokens(a, b) == commonByTable(a, b),
                     qPrintable(QStringLiteral("round %1: %2 by %3").arg(round).arg(n).arg(m)));
        }
    }
};

CORVASK_TEST_MAIN(InlineChangeTest)
#include "test_inline_change.moc"
