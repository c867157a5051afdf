/*
 * Checks the three-way merge of review records, where a common base is compared with two copies
 * changed apart, called mine and theirs. The tests build the base first, copy it to both sides,
 * change the copies and compare the merged result with an expected record or parts of it. Notes
 * are matched by id, while rounds, viewed marks, scopes and read rounds are matched by their map
 * keys. Times are set by hand where the outcome depends on which change is later.
 */
#include "kit/review/review_record_merge.h"
#include "support/isolation.h"

#include <QTest>

using namespace corvask;

namespace {

// Pins updatedAt to a fixed second plus an offset, because the merge picks the later of two edits
// and the clock must not decide that.
ReviewNote note(const char* body, qint64 secondsIn = 0) {
    ReviewNote made = ReviewNote::make(QStringLiteral("/w"), QStringLiteral("a.txt"), ReviewNote::Side::new_,
                                       1, QStringLiteral("a"), {}, QString::fromUtf8(body));
    made.updatedAt = QDateTime::fromSecsSinceEpoch(1700000000 + secondsIn, Qt::UTC);
    return made;
}

// Works on a copy that keeps the id, so the merge sees a change of the same note and not a new
// one.
ReviewNote edited(ReviewNote changed, const char* body, qint64 secondsIn) {
    changed.body = QString::fromUtf8(body);
    changed.updatedAt = QDateTime::fromSecsSinceEpoch(1700000000 + secondsIn, Qt::UTC);
    return changed;
}

// Keeps the order of the notes, so a comparison with this list checks their positions too.
QStringList bodies(const ReviewRecord& record) {
    QStringList list;
    for (const ReviewNote& each : record.notes)
        list.append(each.body);
    return list;
}

// Apart from number and tree the values are constant, so two calls with the same arguments give
// equal rounds.
Round round(qint64 number, const char* tree) {
    return Round{number, QString::fromUtf8(tree), QStringLiteral("c"),
                 QDateTime::fromSecsSinceEpoch(0, Qt::UTC), QStringLiteral("Recorded by you")};
}

} // namespace

class ReviewRecordMergeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void notesKeepEachSidesAdditionsChangesAndDeletions() {
        const ReviewNote kept = note("kept"), gone = note("deleted here"), goneThere = note("deleted there"),
                         both = note("edited on both"), againstDelete = note("deleted here, edited there");
        ReviewRecord base;
        base.notes = {kept, gone, goneThere, both, againstDelete};
        ReviewRecord mine = base, theirs = base;
        mine.notes.removeIf([&](const ReviewNote& n) { return n.id == gone.id || n.id == againstDelete.id; });
        // With two notes removed, mine holds kept, goneThere and both, so index 2 is the note
        // edited on both sides.
        mine.notes[2] = edited(both, "edited here later", 20);
        mine.notes.append(note("added here"));
        theirs.notes.removeIf([&](const ReviewNote& n) { return n.id == goneThere.id; });
        // Theirs lost goneThere and now holds kept, gone, both and againstDelete, which makes both
        // index 2 and againstDelete index 3.
        theirs.notes[2] = edited(both, "edited there earlier", 10);
        theirs.notes[3] = edited(againstDelete, "edited there", 10);
        theirs.notes.append(note("added there"));

        const ReviewRecord merged = ReviewRecordMerge::merge(base, mine, theirs);
        // The note deleted here and edited there is absent: a deletion wins over an edit.
        // Additions follow the surviving notes, mine before theirs.
        QCOMPARE(bodies(merged), QStringList({QStringLiteral("kept"), QStringLiteral("edited here later"),
                                              QStringLiteral("added here"), QStringLiteral("added there")}));
        // The later change of one note wins, whichever side made it.
        theirs.notes[2] = edited(both, "edited there later", 30);
        QCOMPARE(bodies(ReviewRecordMerge::merge(base, mine, theirs)).at(1),
                 QStringLiteral("edited there later"));
    }

    void roundsMarksScopesAndReadRoundsJoinByTheirKeys() {
        ReviewRecord base;
        base.rounds[QStringLiteral("/w")] = {round(1, "t1")};
        base.rounds[QStringLiteral("/cleared")] = {round(1, "x")};
        base.viewed[QStringLiteral("/w")] = {{QStringLiteral("a"), QStringLiteral("fa")},
                                             {QStringLiteral("b"), QStringLiteral("fb")}};
        base.readRounds = QMap<QString, qint64>{{QStringLiteral("/w"), 1}};
        base.scopes[QStringLiteral("/w")] = DiffScope::uncommitted;
        ReviewRecord mine = base, theirs = base;
        mine.rounds[QStringLiteral("/w")].append(round(2, "t2"));
        // Theirs still holds this key unchanged from the base, so the merge must take its absence
        // here as a deletion.
        mine.clearRounds(QStringLiteral("/cleared"));
        mine.viewed[QStringLiteral("/w")].remove(QStringLiteral("a"));
        mine.readRounds->insert(QStringLiteral("/w"), 2);
        theirs.rounds[QStringLiteral("/other")] = {round(1, "o1")};
        theirs.viewed[QStringLiteral("/w")].insert(QStringLiteral("c"), QStringLiteral("fc"));
        theirs.readRounds->insert(QStringLiteral("/w"), 3);
        theirs.scopes[QStringLiteral("/w")] = DiffScope::branch;
        theirs.lastWorktree = QStringLiteral("/other");

        const ReviewRecord merged = ReviewRecordMerge::merge(base, mine, theirs);
        QCOMPARE(merged.rounds.keys(), QStringList({QStringLiteral("/other"), QStringLiteral("/w")}));
        // Round 1 is on both sides but comes out once, followed by the round that mine added.
        QCOMPARE(merged.rounds.value(QStringLiteral("/w")), QList<Round>({round(1, "t1"), round(2, "t2")}));
        QCOMPARE(merged.viewed.value(QStringLiteral("/w")).keys(),
                 QStringList({QStringLiteral("b"), QStringLiteral("c")}));
        // Both sides moved on from 1, to 2 here and 3 there.
        QCOMPARE(merged.readRounds->value(QStringLiteral("/w")), 3);
        QCOMPARE(merged.scopes.value(QStringLiteral("/w")), DiffScope::branch);
        QCOMPARE(merged.lastWorktree, std::optional<QString>(QStringLiteral("/other")));
    }

    void oneSideUnchangedGivesTheOtherWhole() {
        ReviewRecord base;
        base.notes = {note("one")};
        // A time with milliseconds, so the whole-second read below differs from it on every run.
        base.notes[0].createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        ReviewRecord changed = base;
        changed.notes.clear();
        changed.bases[QStringLiteral("/w")] = QStringLiteral("main");
        QCOMPARE(ReviewRecordMerge::merge(base, base, changed), changed);
        QCOMPARE(ReviewRecordMerge::merge(base, changed, base), changed);
        // The file gives dates back in whole seconds: what this instance wrote is not another's change.
        ReviewRecord read = base;
        read.notes[0].createdAt =
            QDateTime::fromSecsSinceEpoch(base.notes[0].createdAt.toSecsSinceEpoch(), Qt::UTC);
        // Guards the last comparison, which would prove nothing if the cut to whole seconds had
        // left the record equal to the base.
        QVERIFY(!(read == base));
        ReviewRecord edited = base;
        edited.notes.append(note("two"));
        // The result must equal edited in full, so the first note keeps its 123 milliseconds
        // although read lacks them.
        QCOMPARE(ReviewRecordMerge::merge(base, edited, read), edited);
    }
};

CORVASK_TEST_MAIN(ReviewRecordMergeTest)

#include "test_review_record_merge.moc"
