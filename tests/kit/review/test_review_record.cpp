/*
 * Checks what a ReviewRecord keeps for each worktree: rounds and how far they were read, notes,
 * discards and the settings beside them. A round's number is compared with the worktree's read
 * number, and arrival() reports the newest round along with the last one read when something is
 * unread. Adding, marking and clearing rounds all move or remove that read number, so the tests
 * look at both after each step. Further tests cover forgetting a worktree, dropping old discards,
 * grouping notes and the values a note is made of.
 */
#include "kit/review/note_groups.h"
#include "kit/review/review_record.h"
#include "support/isolation.h"

using namespace corvask;

namespace {

const QString tree = QStringLiteral("/work/app");
const QString other = QStringLiteral("/work/other");

// Every field follows from the number, so two rounds made with the same number are equal and can
// be compared whole.
Round roundNumber(qint64 number) {
    return Round{number, QStringLiteral("tree%1").arg(number), QStringLiteral("commit%1").arg(number),
                 QDateTime::fromSecsSinceEpoch(1700000000 + number, Qt::UTC),
                 QStringLiteral("Agent finished")};
}

// A record whose worktree has the given rounds and, when given, read number.
ReviewRecord withRounds(QList<qint64> numbers, std::optional<qint64> read) {
    ReviewRecord record;
    for (const qint64 number : numbers)
        record.rounds[tree].append(roundNumber(number));
    // Without a read number the map itself stays absent, which is a different state from a map
    // that holds 0.
    if (read) record.readRounds = QMap<QString, qint64>{{tree, *read}};
    return record;
}

// An absent map and a map without this worktree both give no value. Tests that care which of the
// two it is look at readRounds directly.
std::optional<qint64> readNumber(const ReviewRecord& record) {
    if (!record.readRounds || !record.readRounds->contains(tree)) return std::nullopt;
    return record.readRounds->value(tree);
}

ReviewNote note(const QString& worktree, const QString& path, ReviewNote::Status status) {
    ReviewNote made = ReviewNote::make(worktree, path, ReviewNote::Side::new_, 1, QStringLiteral("x"),
                                       QString(), QStringLiteral("body"));
    made.status = status;
    return made;
}

} // namespace

using Arrival = std::optional<RoundArrival>;
// Qt's test tables hold their values as QVariant, so these types have to be declared before they
// are used as columns.
Q_DECLARE_METATYPE(Arrival)
Q_DECLARE_METATYPE(ReviewRecord)
Q_DECLARE_METATYPE(std::optional<qint64>)

class ReviewRecordTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void arrival_data() {
        QTest::addColumn<ReviewRecord>("record");
        QTest::addColumn<Arrival>("expected");
        QTest::newRow("read 1 of 3") << withRounds({1, 2, 3}, 1)
                                     << Arrival(RoundArrival{roundNumber(3), roundNumber(1)});
        // A read number of 0 means that no round was read, so there is an arrival but no earlier
        // round to go with it.
        QTest::newRow("read 0 of 3") << withRounds({1, 2, 3}, 0)
                                     << Arrival(RoundArrival{roundNumber(3), std::nullopt});
        QTest::newRow("all read") << withRounds({1, 2, 3}, 3) << Arrival();
        QTest::newRow("read beyond the last") << withRounds({1, 2}, 7) << Arrival();
        // Without a read map nothing counts as new, even though there are rounds.
        QTest::newRow("no read map") << withRounds({1, 2}, std::nullopt) << Arrival();
        QTest::newRow("no rounds") << withRounds({}, 0) << Arrival();
        // Numbers need not be consecutive, and 4 is no round's number. The last one read is then
        // the highest not above it, 2, and the newest is 9.
        QTest::newRow("gap in numbers")
            << withRounds({2, 5, 9}, 4) << Arrival(RoundArrival{roundNumber(9), roundNumber(2)});
    }
    void arrival() {
        QFETCH(ReviewRecord, record);
        QFETCH(Arrival, expected);
        QCOMPARE(record.arrival(tree), expected);
    }

    // The unread flag tells whether the new round is to be reported. What happens to the read
    // number depends on the flag and on whether older rounds were still waiting.
    void addRound_data() {
        QTest::addColumn<ReviewRecord>("record");
        QTest::addColumn<bool>("unread");
        QTest::addColumn<std::optional<qint64>>("readAfter");
        QTest::addColumn<Arrival>("expected");
        // With everything read, the user's own round 3 is marked read at once, so nothing arrives.
        QTest::newRow("by the user, all read")
            << withRounds({1, 2}, 2) << false << std::optional<qint64>(3) << Arrival();
        QTest::newRow("by an agent, all read") << withRounds({1, 2}, 2) << true << std::optional<qint64>(2)
                                               << Arrival(RoundArrival{roundNumber(3), roundNumber(2)});
        // The mark must stay at 2 here. Moving it to 4 for the user's own round would hide round
        // 3, which is still unread.
        QTest::newRow("by the user while 3 is unread")
            << withRounds({1, 2, 3}, 2) << false << std::optional<qint64>(2)
            << Arrival(RoundArrival{roundNumber(4), roundNumber(2)});
        // An entry of 0 is created, since without one arrival() would report nothing.
        QTest::newRow("first ever, by an agent")
            << withRounds({}, std::nullopt) << true << std::optional<qint64>(0)
            << Arrival(RoundArrival{roundNumber(1), std::nullopt});
        QTest::newRow("first ever, by the user")
            << withRounds({}, std::nullopt) << false << std::optional<qint64>(1) << Arrival();
        // Rounds from before there was a read entry count as read, so the mark starts at 2, the
        // last round before the new one.
        QTest::newRow("no read entry yet, by an agent")
            << withRounds({1, 2}, std::nullopt) << true << std::optional<qint64>(2)
            << Arrival(RoundArrival{roundNumber(3), roundNumber(2)});
    }
    void addRound() {
        QFETCH(ReviewRecord, record);
        QFETCH(bool, unread);
        QFETCH(std::optional<qint64>, readAfter);
        QFETCH(Arrival, expected);
        // The new round takes the number after the last, or 1 when there is none.
        const qint64 number =
            record.rounds.value(tree).isEmpty() ? 1 : record.rounds.value(tree).last().number + 1;
        record.addRound(roundNumber(number), tree, unread);
        QCOMPARE(record.rounds.value(tree).last(), roundNumber(number));
        QCOMPARE(readNumber(record), readAfter);
        QCOMPARE(record.arrival(tree), expected);
        QCOMPARE(record.arrival(other), Arrival());
    }

    void markAndClearRounds() {
        ReviewRecord record = withRounds({1, 2, 3}, 1);
        record.markRoundsRead(tree);
        QCOMPARE(readNumber(record), std::optional<qint64>(3));
        QCOMPARE(record.arrival(tree), Arrival());

        // Without rounds nothing is created: an absent map stays absent.
        ReviewRecord empty;
        empty.markRoundsRead(tree);
        QVERIFY(!empty.readRounds);
        // An entry with an empty list has no last round to mark, and is treated like no entry.
        empty.rounds[tree] = {};
        empty.markRoundsRead(tree);
        QVERIFY(!empty.readRounds);

        // The second worktree is there to show that clearing the first leaves its rounds alone.
        record.rounds[other] = {roundNumber(1)};
        record.readRounds->insert(other, 1);
        record.clearRounds(tree);
        QVERIFY(!record.rounds.contains(tree));
        QVERIFY(!record.readRounds->contains(tree));
        QCOMPARE(record.rounds.value(other), QList<Round>{roundNumber(1)});
        // Clearing must cope with an absent read map, and must not create one.
        ReviewRecord unreadMap = withRounds({1}, std::nullopt);
        unreadMap.clearRounds(tree);
        QVERIFY(!unreadMap.readRounds);
    }

    void forgetWorktreeKeepsOtherWorktrees() {
        ReviewRecord record = withRounds({1, 2}, 1);
        record.rounds[other] = {roundNumber(1)};
        record.readRounds->insert(other, 1);
        record.viewed[tree][QStringLiteral("a")] = QStringLiteral("1");
        record.viewed[other][QStringLiteral("b")] = QStringLiteral("2");
        const ReviewNote first = note(other, QStringLiteral("a"), ReviewNote::Status::open);
        const ReviewNote second = note(other, QStringLiteral("b"), ReviewNote::Status::open);
        // The notes of the two worktrees alternate, so the comparison below also shows that those
        // kept stay in their order.
        record.notes = {note(tree, QStringLiteral("a"), ReviewNote::Status::open), first,
                        note(tree, QStringLiteral("c"), ReviewNote::Status::open), second};
        const DiscardRecord kept =
            DiscardRecord::lineDiscard(other, QStringLiteral("b"), QStringLiteral("patch"));
        record.discards = {DiscardRecord::lineDiscard(tree, QStringLiteral("a"), QStringLiteral("p")), kept};
        record.scopes = {{tree, DiffScope::branch}, {other, DiffScope::staged}};
        record.bases = {{tree, QStringLiteral("main")}, {other, QStringLiteral("dev")}};
        record.lastWorktree = tree;

        record.forgetWorktree(tree);
        QCOMPARE(record.viewed.keys(), QStringList{other});
        QCOMPARE(record.notes, (QList<ReviewNote>{first, second}));
        QCOMPARE(record.rounds.keys(), QStringList{other});
        QCOMPARE(record.readRounds->keys(), QStringList{other});
        QCOMPARE(record.discards, QList<DiscardRecord>{kept});
        QCOMPARE(record.scopes.keys(), QStringList{other});
        QCOMPARE(record.bases.keys(), QStringList{other});
        // The last worktree keeps its value even when it is the one forgotten.
        QCOMPARE(record.lastWorktree, std::optional<QString>(tree));
    }

    // A discard is kept for 14 days, which is 14 × 86400 = 1209600 seconds, and one of exactly
    // that age still stays.
    void pruneDiscardsAtTheLifetime() {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        const auto dated = [&](qint64 secondsAgo) {
            // The age doubles as the path, so the list of paths left shows directly which records
            // were kept.
            DiscardRecord record = DiscardRecord::lineDiscard(tree, QString::number(secondsAgo), QString());
            record.date = now.addSecs(-secondsAgo);
            return record;
        };
        ReviewRecord record;
        // The ages 1209601 and 20 × 86400 = 1728000 are over the limit and go. The negative age is
        // a date an hour ahead of now and is kept, and the order of the rest does not change.
        record.discards = {dated(1209601), dated(1209600),    dated(0),
                           dated(-3600),   dated(20 * 86400), dated(5)};
        record.pruneDiscards(now);
        QStringList left;
        for (const DiscardRecord& discard : record.discards)
            left << discard.path;
        QCOMPARE(left, (QStringList{"1209600", "0", "-3600", "5"}));

        // Half a second past the lifetime is past it.
        record.discards = {dated(0)};
        // The age is 1209600.5 seconds. Counted in whole seconds it would equal the limit and be
        // kept, so the comparison has to be finer than that.
        record.discards[0].date = now.addMSecs(-1209600500);
        record.pruneDiscards(now);
        QVERIFY(record.discards.isEmpty());
    }

    // A line discard has a patch and leaves the fields of the other form unset. A whole file
    // discard has an empty patch and sets wholeFile, which identifies it even without a blob.
    void discardRecordForms() {
        const DiscardRecord line =
            DiscardRecord::lineDiscard(tree, QStringLiteral("a"), QStringLiteral("patch"));
        QVERIFY(!line.blob && !line.wholeFile && !line.leftBlob);
        const DiscardRecord whole =
            DiscardRecord::wholeFileDiscard(tree, QStringLiteral("a"), std::nullopt, QStringLiteral("left"));
        QCOMPARE(whole.patch, QString());
        QCOMPARE(whole.wholeFile, std::optional<bool>(true));
        QVERIFY(!whole.blob);
        QVERIFY(line.id != whole.id);
    }

    void noteGroups() {
        const QString a = QStringLiteral("a.txt"), b = QStringLiteral("b.txt");
        // Another worktree's note on the same file is in no group of this one.
        const QList<ReviewNote> notes = {note(tree, a, ReviewNote::Status::open),
                                         note(tree, b, ReviewNote::Status::resolved),
                                         note(tree, b, ReviewNote::Status::verifying),
                                         note(QStringLiteral("/work/other"), a, ReviewNote::Status::open),
                                         note(tree, a, ReviewNote::Status::requested)};
        // Requested and verifying notes count as unresolved too; only the resolved one is left
        // out, and the order of the list is kept.
        const QList<ReviewNote> unresolved = {notes[0], notes[2], notes[4]};
        const struct {
            std::optional<QSet<QString>> paths;
            // The first group holds the notes on the given paths and the second the remaining
            // unresolved ones. No set at all puts everything in the first, while an empty set puts
            // everything in the second, so the two must not be confused.
            NoteGroups groups;
        } cases[] = {{std::nullopt, {unresolved, {}}},
                     {QSet<QString>(), {{}, unresolved}},
                     {QSet<QString>{a}, {{notes[0], notes[4]}, {notes[2]}}},
                     {QSet<QString>{b}, {{notes[2]}, {notes[0], notes[4]}}}};
        for (const auto& each : cases) {
            QCOMPARE(NoteGroups::make(notes, tree, each.paths), each.groups);
            // anyOpen() has to agree with the first group in each case, as it answers the same
            // question without giving the groups.
            QCOMPARE(NoteGroups::anyOpen(notes, tree, each.paths), !each.groups.open.isEmpty());
        }
        QVERIFY(!NoteGroups::anyOpen(notes, QStringLiteral("/work/none"), std::nullopt));
    }

    void noteIdentityAndEquality() {
        const ReviewNote made = ReviewNote::make(tree, QStringLiteral("a"), ReviewNote::Side::old, 3,
                                                 QStringLiteral("x"), QString(), QStringLiteral("b"));
        QCOMPARE(made.status, ReviewNote::Status::open);
        QCOMPARE(made.createdAt, made.updatedAt);
        QVERIFY(!made.id.isNull());
        ReviewNote later = made;
        // A single millisecond in updatedAt is enough to make two notes unequal, though their id
        // and text are the same.
        later.updatedAt = made.updatedAt.addMSecs(1);
        QVERIFY(made != later);

        QStringList titles;
        for (const auto status : ReviewNote::allStatuses) {
            // Each status must survive the way to its raw value and back.
            QCOMPARE(ReviewNote::statusFromRawValue(ReviewNote::rawValue(status)), status);
            titles << ReviewNote::title(status);
        }
        QCOMPARE(titles, (QStringList{"Open", "Sent to agent", "Checking fix", "Resolved"}));
        // Raw values are matched by case: "Open" is the title shown for a status and not its raw
        // value, so it gives nothing.
        QCOMPARE(ReviewNote::statusFromRawValue(u"Open"), std::nullopt);
        QCOMPARE(ReviewNote::sideFromRawValue(u"old"), ReviewNote::Side::old);
        QCOMPARE(ReviewNote::sideFromRawValue(u"left"), std::nullopt);
        QVERIFY(note(tree, QStringLiteral("a"), ReviewNote::Status::verifying).isUnresolved());
        QVERIFY(!note(tree, QStringLiteral("a"), ReviewNote::Status::resolved).isUnresolved());
    }
};

CORVASK_TEST_MAIN(ReviewRecordTest)
#include "test_review_record.moc"
