/*
 * Chooses which file of an ordered list to go to, in two ways. FileNavigation::path moves a number
 * of steps and stops at the ends, while FileNavigation::next looks for the first file that a
 * callback does not report as done and wraps around the end. Both take an optional current path,
 * which may be absent or no longer listed, and both give no value for an empty list.
 */
#include "kit/git/file_navigation.h"
#include "support/isolation.h"

using namespace corvask;

namespace {

const QStringList paths{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

std::optional<QString> some(const char* path) {
    return QString::fromUtf8(path);
}

} // namespace

class FileNavigationTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void stepsThroughTheList() {
        struct Case {
            std::optional<QString> current;
            int step;
            std::optional<QString> expected;
        };
        // Steps are clamped, so "b" with 5 ends at "c". Without a listed current path the size of
        // the step is ignored: a negative step enters at the last path, zero or a positive one at
        // the first, which is why "gone" with 2 gives "a".
        const QList<Case> cases{
            {some("a"), 1, some("b")},     {some("c"), 1, some("c")},    {some("a"), -1, some("a")},
            {some("c"), -2, some("a")},    {some("b"), 5, some("c")},    {some("b"), 0, some("b")},
            {std::nullopt, -1, some("c")}, {std::nullopt, 1, some("a")}, {std::nullopt, 0, some("a")},
            {some("gone"), -1, some("c")}, {some("gone"), 2, some("a")},
        };
        for (const Case& c : cases)
            QCOMPARE(FileNavigation::path(c.current, c.step, paths), c.expected);
        QCOMPARE(FileNavigation::path(some("a"), 1, {}), std::nullopt);
        // A path listed twice moves from its first place.
        QCOMPARE(FileNavigation::path(some("x"), 1,
                                      {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")}),
                 some("y"));
    }

    void findsTheNextFileNotDone() {
        QStringList searched;
        // Reports each path as done, so the search never stops early and the recorded list shows
        // its whole order.
        const auto recording = [&](const QString& path) {
            searched << path;
            return true;
        };
        QCOMPARE(FileNavigation::next(some("b"), paths, recording), std::nullopt);
        // The current file is asked last, after the wrap, so it can be returned again when it is
        // the only one left.
        QCOMPARE(searched, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
        searched.clear();
        QCOMPARE(FileNavigation::next(std::nullopt, paths, recording), std::nullopt);
        QCOMPARE(searched, paths);

        const auto onlyBOpen = [](const QString& path) { return path != QLatin1String("b"); };
        QCOMPARE(FileNavigation::next(some("b"), paths, onlyBOpen), some("b"));
        QCOMPARE(FileNavigation::next(some("c"), paths, onlyBOpen), some("b"));
        QCOMPARE(FileNavigation::next(some("gone"), paths, [](const QString&) { return false; }), some("a"));
        QCOMPARE(FileNavigation::next(some("a"), {}, onlyBOpen), std::nullopt);
    }
};

CORVASK_TEST_MAIN(FileNavigationTest)
#include "test_file_navigation.moc"
