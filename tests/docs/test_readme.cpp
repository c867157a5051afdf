/*
 * Compares two sets of names in both directions: those passed to the benchmark macros in the
 * sources under bench, and those in backticks after "Benchmarks:" in README.md. Both sides are
 * read as plain text with regular expressions, so no benchmark has to run for the check.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

QString sourceRoot() {
    // The macro must expand to a string literal, because "/../.." is joined to it at compile time.
    return QDir::cleanPath(QStringLiteral(CORVASK_TEST_DATA "/../.."));
}

QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

class ReadmeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // What the README lists as benchmarks is what `make bench NAMES=…` can run, and nothing is left out.
    void listsTheBenchmarksThatCanBeRunByName() {
        QSet<QString> registered;
        const QRegularExpression registration(QStringLiteral("CORVASK_(?:SHORT_)?BENCHMARK\\(\"([^\"]+)\""));
        QDirIterator files(sourceRoot() + QStringLiteral("/bench"), {QStringLiteral("*.cpp")}, QDir::Files);
        while (files.hasNext())
            for (const auto& match : registration.globalMatch(readAll(files.next())))
                registered.insert(match.captured(1));
        // Guards against a wrong folder or an outdated pattern: at least 11 distinct names must be
        // found.
        QVERIFY(registered.size() > 10);

        const QString readme = readAll(sourceRoot() + QStringLiteral("/README.md"));
        // The list ends at the first text that is not a backticked name, comma or space:
        // "Benchmarks: `a`, `b`." captures the two names without the full stop.
        const QRegularExpression list(QStringLiteral("Benchmarks:\\s*((?:`[^`]+`,?\\s*)+)"));
        const QRegularExpressionMatch listed = list.match(readme);
        QVERIFY(listed.hasMatch());
        QSet<QString> named;
        for (const auto& match :
             QRegularExpression(QStringLiteral("`([^`]+)`")).globalMatch(listed.captured(1)))
            named.insert(match.captured(1));

        // A QSet has no fixed order, so both differences are sorted to give the same failure
        // message on each run.
        QStringList notRunnable = (named - registered).values();
        QStringList notListed = (registered - named).values();
        notRunnable.sort();
        notListed.sort();
        QCOMPARE(notRunnable, QStringList());
        QCOMPARE(notListed, QStringList());
    }
};

QTEST_GUILESS_MAIN(ReadmeTest)
#include "test_readme.moc"
