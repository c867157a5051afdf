/*
 * Fixes the exact keys of the FNV-1a text hash, so that a change to its byte order, terminator or
 * formatting shows up, and checks that diff scopes survive the trip through their raw values.
 */
#include "kit/git/diff_scope.h"
#include "kit/git/fnv1a.h"
#include "support/isolation.h"

using namespace corvask;

class Fnv1aTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void knownKeys() {
        QCOMPARE(fnv1a(QString()), QStringLiteral("af64724c8602eb6e"));
        QCOMPARE(fnv1a(QStringLiteral("abc")), QStringLiteral("fc182483ee0806dc"));
        // Only 15 digits: leading zeros are not padded, so keys can differ in length.
        QCOMPARE(fnv1a(QStringLiteral("a")), QStringLiteral("89bc907b544c769"));
        QCOMPARE(fnv1a(QStringLiteral("/tmp/repo")), QStringLiteral("affd5f35d8945415"));
        // Each text ends with 0xFF, so splitting a text differently gives another key.
        std::uint64_t joined = Fnv1a::offsetBasis, split = Fnv1a::offsetBasis;
        // One text mixes a, b, 0xFF; two texts mix a, 0xFF, b, 0xFF.
        Fnv1a::mix(QStringLiteral("ab"), joined);
        Fnv1a::mix(QStringLiteral("a"), split);
        Fnv1a::mix(QStringLiteral("b"), split);
        QVERIFY(joined != split);
    }

    void scopeRawValues() {
        for (const DiffScope scope : DiffScopes::all)
            QCOMPARE(DiffScopes::fromRawValue(DiffScopes::rawValue(scope)), scope);
        // The lookup is case-sensitive, and an unknown value gives nothing instead of a default
        // scope.
        QCOMPARE(DiffScopes::fromRawValue(QStringLiteral("Staged")), std::nullopt);
    }
};

CORVASK_TEST_MAIN(Fnv1aTest)
#include "test_fnv1a.moc"
