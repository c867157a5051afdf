/*
 * Checks that lookups between enum values and their text names agree in both directions. A small
 * local table covers the lookup rules themselves: exact matches, near misses, and a value that has
 * no row. The kit's enums then go through one shared helper, which takes a list of values plus the
 * two conversion functions and walks the list. The test slots share no state beyond the constant
 * table, so they can run in any order.
 */
#include "kit/enum_names.h"
#include "kit/git/conflicted_file.h"
#include "kit/git/diff_scope.h"
#include "kit/history/bisect_status.h"
#include "kit/history/commit_agent.h"
#include "kit/history/rebase_step.h"
#include "kit/history/reset_mode.h"
#include "kit/review/review_note.h"
#include "kit/sessions/agent_state.h"
#include "kit/sessions/pane_axis.h"
#include "kit/sessions/session_kind.h"

#include <QSet>
#include <QTest>
#include <array>

using namespace corvask;

// The last value has no row in shadeNames, so it can show what both lookups do outside the table.
enum class Shade { light, dark, unnamed };
// Test data columns carry their values through Qt's metatype system, which needs this type
// declared. The macro has to stay at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::optional<Shade>)

namespace {

constexpr EnumName<Shade> shadeNames[] = {
    {Shade::light, u"light"},
    {Shade::dark, u"dark"},
};

// Every case has a name of its own, and that name reads back as the case.
template <typename Enum, typename Values, typename ToName, typename FromName>
void checkRoundTrip(const Values& values, ToName toName, FromName fromName) {
    // Names met so far in this list; a second value with the same name fails even if its own
    // lookup would work.
    QSet<QString> seen;
    for (const Enum value : values) {
        const QString name = toName(value);
        // A failed check returns from this helper only, so the calling slot still goes on to the
        // next enum. The message is the number of the value, as there is no name to print.
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(int(value))));
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
        QCOMPARE(fromName(name), std::optional<Enum>(value));
    }
}

} // namespace

class EnumNamesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A match must be exact: "Dark", " dark" and "li" each differ from a table name by case, a
    // space or missing letters, and each must give an empty optional.
    void looksUpBothWays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<Shade>>("value");
        QTest::newRow("first") << QStringLiteral("light") << std::optional(Shade::light);
        QTest::newRow("last") << QStringLiteral("dark") << std::optional(Shade::dark);
        QTest::newRow("other case") << QStringLiteral("Dark") << std::optional<Shade>();
        QTest::newRow("surrounding space") << QStringLiteral(" dark") << std::optional<Shade>();
        QTest::newRow("prefix") << QStringLiteral("li") << std::optional<Shade>();
        QTest::newRow("empty") << QString() << std::optional<Shade>();
        // Spelled like the enumerator, but names come from the table's rows, not from the enum's
        // declaration.
        QTest::newRow("unknown") << QStringLiteral("unnamed") << std::optional<Shade>();
    }

    void looksUpBothWays() {
        QFETCH(QString, name);
        QFETCH(std::optional<Shade>, value);
        QCOMPARE(EnumNames::value(shadeNames, name), value);
        // Rows that expect no value stop at the first check, since an empty optional must not be
        // dereferenced.
        if (value) QCOMPARE(EnumNames::name(shadeNames, *value), name);
    }

    void aValueOutsideTheTableHasNoName() { QVERIFY(EnumNames::name(shadeNames, Shade::unnamed).isNull()); }

    void everyKitEnumRoundTrips() {
        // Where the values are written out by hand, as here, a new enumerator is tested only once
        // it is added to the list.
        checkRoundTrip<BisectVerdict>(
            std::array{BisectVerdict::good, BisectVerdict::bad, BisectVerdict::skip},
            BisectVerdicts::rawValue, BisectVerdicts::fromRawValue);
        checkRoundTrip<CommitAgent>(std::array{CommitAgent::claude, CommitAgent::codex},
                                    CommitAgents::rawValue, CommitAgents::fromRawValue);
        checkRoundTrip<ResetMode>(std::array{ResetMode::soft, ResetMode::mixed, ResetMode::hard},
                                  ResetModes::rawValue, ResetModes::fromRawValue);
        checkRoundTrip<DiffScope>(DiffScopes::all, DiffScopes::rawValue, DiffScopes::fromRawValue);
        checkRoundTrip<RebaseStep::Action>(
            RebaseStep::allActions(), [](RebaseStep::Action action) { return RebaseStep::rawValue(action); },
            RebaseStep::actionFromRawValue);
        // ReviewNote::rawValue accepts a Status here and a Side below, so its bare name would not
        // tell the template which one to use; the lambda's parameter type does.
        checkRoundTrip<ReviewNote::Status>(
            ReviewNote::allStatuses, [](ReviewNote::Status status) { return ReviewNote::rawValue(status); },
            ReviewNote::statusFromRawValue);
        checkRoundTrip<ReviewNote::Side>(
            std::array{ReviewNote::Side::old, ReviewNote::Side::new_},
            [](ReviewNote::Side side) { return ReviewNote::rawValue(side); }, ReviewNote::sideFromRawValue);
        checkRoundTrip<AgentState>(AgentStates::all, AgentStates::rawValue, AgentStates::fromRawValue);
        checkRoundTrip<PaneAxis>(std::array{PaneAxis::horizontal, PaneAxis::vertical}, PaneAxes::rawValue,
                                 PaneAxes::fromRawValue);
        checkRoundTrip<SessionKind>(SessionKinds::all, SessionKinds::rawValue, SessionKinds::fromRawValue);
        using Kind = ConflictedFile::Kind;
        checkRoundTrip<Kind>(std::array{Kind::bothModified, Kind::bothAdded, Kind::bothDeleted,
                                        Kind::deletedByUs, Kind::deletedByThem, Kind::addedByUs,
                                        Kind::addedByThem},
                             ConflictedFile::kindName, ConflictedFile::kindFromName);
    }
};

QTEST_GUILESS_MAIN(EnumNamesTest)
#include "test_enum_names.moc"
