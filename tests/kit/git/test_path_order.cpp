#include "kit/git/path_order.h"
#include "support/isolation.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace corvask;

namespace {
bool before(const QString& a, const QString& b) {
    return PathOrder::areInIncreasingOrder(a, b);
}
} // namespace

class PathOrderTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void ordersLikeAFileBrowser() {
        const QList<std::pair<const char*, const char*>> ordered{
            {"src/z.txt", "a.txt"}, // a folder before a file beside it
            {"docs/b.md", "docs/c.md"},
            {"file9", "file10"},
            {"a/b/c", "a/d"},
            {"Apple", "banana"},
            {"apple", "Banana"},
            {"x/File2.txt", "x/file10.txt"},
            {"B", "b"},   // the same name in any case: plain order decides
            {"a/b", "a"}, // a folder before the file of its own name
            {"a0/c", "a"},
        };
        for (const auto& [first, second] : ordered) {
            const QString a = QString::fromUtf8(first), b = QString::fromUtf8(second);
            QVERIFY2(before(a, b), qPrintable(a + QStringLiteral(" before ") + b));
            QVERIFY2(!before(b, a), qPrintable(b + QStringLiteral(" not before ") + a));
        }
        QVERIFY(!before(QStringLiteral("same/path"), QStringLiteral("same/path")));
        QVERIFY(!before(QString(), QString()));
    }

    void sortsAListInOneWay() {
        QStringList paths{QStringLiteral("README.md"), QStringLiteral("src/main.cpp"),
                          QStringLiteral("src/a/x.h"), QStringLiteral("file10"),
                          QStringLiteral("file9"),     QStringLiteral("Makefile"),
                          QStringLiteral("docs/z"),    QStringLiteral("src/B.cpp")};
        std::sort(paths.begin(), paths.end(), before);
        QCOMPARE(paths, QStringList({QStringLiteral("docs/z"), QStringLiteral("src/a/x.h"),
                                     QStringLiteral("src/B.cpp"), QStringLiteral("src/main.cpp"),
                                     QStringLiteral("file9"), QStringLiteral("file10"),
                                     QStringLiteral("Makefile"), QStringLiteral("README.md")}));
    }

    // Random lists built from names that collide on case, digits, accents, prefixes and empty components.
    void isAStrictWeakOrder() {
        const QStringList parts{
            QStringLiteral("a"),   QStringLiteral("A"),   QStringLiteral("a0"), QStringLiteral("a1"),
            QStringLiteral("a10"), QStringLiteral("a01"), QStringLiteral("b"),  QString(),
            QStringLiteral("é"),   QStringLiteral("e"),   QStringLiteral("E"),  QStringLiteral("a b"),
            QStringLiteral("a-b"), QStringLiteral("_"),   QStringLiteral("9"),  QStringLiteral("10")};
        QRandomGenerator random(20261216);
        for (int round = 0; round < 40; ++round) {
            QStringList paths;
            for (int i = 0; i < 24; ++i) {
                QStringList components;
                const int depth = 1 + random.bounded(3);
                for (int d = 0; d < depth; ++d)
                    components << parts[random.bounded(int(parts.size()))];
                paths << components.join(QLatin1Char('/'));
            }
            // Sorting with keys made once gives the same order as comparing pairs.
            QStringList byPairs = paths;
            std::stable_sort(byPairs.begin(), byPairs.end(), before);
            QStringList byKeys = paths;
            PathOrder::sort(byKeys, [](const QString& path) { return QStringView(path); });
            QCOMPARE(byKeys, byPairs);
            for (const QString& a : paths) {
                QVERIFY2(!before(a, a), qPrintable(a));
                for (const QString& b : paths) {
                    // Consistent: two paths are unordered only when they are the same path.
                    QVERIFY2(before(a, b) != before(b, a) || a == b,
                             qPrintable(a + QStringLiteral(" | ") + b));
                    if (!before(a, b)) continue;
                    for (const QString& c : paths)
                        if (before(b, c))
                            QVERIFY2(before(a, c),
                                     qPrintable(a + QStringLiteral(" < ") + b + QStringLiteral(" < ") + c));
                }
            }
        }
    }

    // A long list makes its keys on several threads; the order must not change with that.
    void longListsSortLikePairs() {
        QRandomGenerator random(17);
        QStringList paths;
        for (int i = 0; i < 3000; ++i)
            paths << QStringLiteral("dir%1/File%2.txt").arg(random.bounded(30)).arg(random.bounded(5000));
        QStringList byPairs = paths;
        std::stable_sort(byPairs.begin(), byPairs.end(), before);
        PathOrder::sort(paths, [](const QString& path) { return QStringView(path); });
        QCOMPARE(paths, byPairs);
    }

    // Keys kept from sort to sort, while names come and go (enough of them that the kept ones are
    // let go and made again), give the order of keys made afresh.
    void keptKeysSortLikeFreshKeys() {
        QRandomGenerator random(23);
        PathOrder::KeptKeys kept;
        for (int round = 0; round < 5; ++round) {
            QStringList paths;
            for (int i = 0; i < 3000; ++i)
                paths << QStringLiteral("dir%1/File%2.txt")
                             .arg(random.bounded(30))
                             .arg(round * 2500 + random.bounded(3000));
            QStringList byPairs = paths;
            std::stable_sort(byPairs.begin(), byPairs.end(), before);
            PathOrder::sort(
                paths, [](const QString& path) { return QStringView(path); }, &kept);
            QCOMPARE(paths, byPairs);
        }
    }
};

CORVASK_TEST_MAIN(PathOrderTest)
#include "test_path_order.moc"
