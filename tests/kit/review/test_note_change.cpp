/*
 * Checks that groups, counts and lists of notes can be brought up to date from a single NoteChange
 * with the same result as making them again from the whole list. The order is fixed: the derived
 * values are made first, then the record's list is changed, and then the change is followed with
 * the list as it now stands. Groups may decline a change that would put a note anywhere but at the
 * end, while counts have no order and must follow each change tested. The last test checks that a
 * list holding the whole record shares its storage.
 */
#include "kit/review/note_change.h"
#include "kit/review/note_groups.h"
#include "kit/review/note_tally.h"
#include "support/isolation.h"

using namespace corvask;

namespace {

const QString worktree = QStringLiteral("/w");

ReviewNote noteOn(const QString& path, const QString& in = worktree, bool resolved = false) {
    ReviewNote note = ReviewNote::make(in, path, ReviewNote::Side::new_, 1, QStringLiteral("x"), QString(),
                                       QStringLiteral("body"));
    if (resolved) note.status = ReviewNote::Status::resolved;
    return note;
}

// The paths of the current changes; "gone" is not among them.
bool isCurrent(const QString& path) {
    // This must agree with the set in groupsOf() for the paths used here, or followed groups and
    // fresh ones would differ for that reason alone.
    return path != QLatin1String("gone");
}

QHash<QString, qsizetype> openByPath(const QList<ReviewNote>& notes) {
    // The return type is spelled out so that the key is a reference to the note's path; a plain
    // lambda would return a copy for each note.
    return tallyNotes(
        notes, [](const ReviewNote& note) -> const QString& { return note.path; },
        [](const ReviewNote& note) { return note.worktree == worktree && note.isUnresolved(); });
}

// Uses the same key and the same filter as openByPath(). If the two drifted apart, the followed
// count would no longer match a fresh one.
void followOpenByPath(QHash<QString, qsizetype>& tally, const NoteChange& change) {
    followTally(
        tally, change, [](const ReviewNote& note) -> const QString& { return note.path; },
        [](const ReviewNote& note) { return note.worktree == worktree && note.isUnresolved(); });
}

NoteGroups groupsOf(const QList<ReviewNote>& notes) {
    return NoteGroups::make(notes, worktree, QSet<QString>{QStringLiteral("a"), QStringLiteral("b")});
}

} // namespace

class NoteChangeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A change of one note, followed in the groups and counts made before it, gives what they would
    // be made afresh after it; or says it cannot, where the note would go anywhere but the end.
    void followingGivesWhatAFreshReadGives_data() {
        // An index of -1 stands for the end of the list. The path is read only when a note is
        // added; edits and removals take the note already at the index.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("in");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("followed");
        const QString w = worktree;
        const QString x = QStringLiteral("/x");
        QTest::newRow("added, open") << "add" << -1 << "a" << w << false << true;
        QTest::newRow("added, outdated") << "add" << -1 << "gone" << w << false << true;
        QTest::newRow("added in another worktree") << "add" << -1 << "a" << x << false << true;
        QTest::newRow("added resolved") << "add" << -1 << "a" << w << true << true;
        // At index 1 the new open note would have to stand between the notes from 0 and 2 in its
        // group, so follow() must answer false.
        QTest::newRow("added before the end") << "add" << 1 << "a" << w << false << false;
        // The same place is no obstacle here, since a note of another worktree enters no group.
        QTest::newRow("added before the end, another worktree") << "add" << 1 << "a" << x << false << true;
        QTest::newRow("edited") << "edit" << 2 << "" << w << false << true;
        QTest::newRow("edited, outdated") << "edit" << 3 << "" << w << false << true;
        QTest::newRow("edited to resolved") << "edit" << 0 << "" << w << true << true;
        // The resolved note at 1 is in no group; once open it would belong between others, which
        // cannot be followed. The row below does the same at 5, the last index, where it can
        // simply be appended.
        QTest::newRow("edited out of resolved, before the end") << "edit" << 1 << "" << w << false << false;
        QTest::newRow("edited out of resolved, at the end") << "edit" << 5 << "" << w << false << true;
        QTest::newRow("removed, first") << "remove" << 0 << "" << w << false << true;
        QTest::newRow("removed, outdated") << "remove" << 3 << "" << w << false << true;
        QTest::newRow("removed, another worktree") << "remove" << 4 << "" << w << false << true;
        // Index 2 holds the only open note on b. Its key must leave the tally, because a fresh
        // count has no entry for b and an entry of zero would make the two unequal.
        QTest::newRow("removed, last of its path") << "remove" << 2 << "" << w << false << true;
    }
    void followingGivesWhatAFreshReadGives() {
        QFETCH(QString, change);
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(QString, in);
        QFETCH(bool, resolved);
        QFETCH(bool, followed);
        // The rows refer to these by index: 0 and 2 are open on current paths, 3 is open on a path
        // that is gone, 4 is in another worktree, and 1 and 5 are resolved.
        QList<ReviewNote> notes{noteOn(QStringLiteral("a")),
                                noteOn(QStringLiteral("a"), worktree, true),
                                noteOn(QStringLiteral("b")),
                                noteOn(QStringLiteral("gone")),
                                noteOn(QStringLiteral("a"), QStringLiteral("/x")),
                                noteOn(QStringLiteral("b"), worktree, true)};
        NoteGroups groups = groupsOf(notes);
        QHash<QString, qsizetype> tally = openByPath(notes);

        NoteChange told;
        if (change == QLatin1String("add")) {
            const ReviewNote added = noteOn(path, in, resolved);
            const qsizetype at = index < 0 ? notes.size() : index;
            notes.insert(at, added);
            told = NoteChange::added(added, at);
        } else if (change == QLatin1String("edit")) {
            // A copy is taken before the edit, since the change needs the note both as it was and
            // as it is.
            const ReviewNote before = notes[index];
            notes[index].status = resolved ? ReviewNote::Status::resolved : ReviewNote::Status::open;
            notes[index].body = QStringLiteral("edited");
            told = NoteChange::edited(before, notes[index], index);
        } else {
            // takeAt() both shortens the list and hands over the note, so follow() sees the list
            // without it.
            told = NoteChange::removed(notes.takeAt(index), index);
        }

        QCOMPARE(groups.follow(told, notes, worktree, isCurrent), followed);
        // After a refusal the groups are not compared; they would have to be made afresh.
        if (followed) QCOMPARE(groups, groupsOf(notes));
        followOpenByPath(tally, told);
        QCOMPARE(tally, openByPath(notes));
    }

    // A list that comes to hold every note of the record is the record's own, not a copy to keep.
    void aListOfEveryNoteSharesTheRecords() {
        QList<ReviewNote> notes{noteOn(QStringLiteral("a")), noteOn(QStringLiteral("b"))};
        // The copy shares its storage with notes until the append below makes notes detach, which
        // leaves this list with the two old notes.
        QList<ReviewNote> list = notes;
        const ReviewNote added = noteOn(QStringLiteral("a"));
        notes.append(added);
        const auto every = [](const ReviewNote&) { return true; };
        qsizetype place = -1;
        // The filter takes every note, so the list now equals the record, and it must adopt the
        // record's storage instead of appending to its own. The place reported is where the note
        // went in the list.
        QVERIFY(followNotes(list, NoteChange::added(added, 2), notes, every, &place));
        QCOMPARE(place, 2);
        QVERIFY(list.isSharedWith(notes));

        // Taking a note out detaches notes once more, so sharing has to be restored by the call
        // that follows the removal.
        const ReviewNote removed = notes.takeAt(0);
        QVERIFY(followNotes(list, NoteChange::removed(removed, 0), notes, every, &place));
        QCOMPARE(place, 0);
        QVERIFY(list.isSharedWith(notes));
        QCOMPARE(list, notes);
    }
};

CORVASK_TEST_MAIN(NoteChangeTest)
#include "test_note_change.moc"
