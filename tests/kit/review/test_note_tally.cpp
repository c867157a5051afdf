/*
 * Checks that tallyNotes() counts unresolved notes by path, wherever in the list the notes of one
 * path stand. Each row gives a list of paths and those whose notes are resolved; the test makes
 * the notes, tallies them and writes the result as sorted text such as "a=3 b=2 c=1".
 */
#include "kit/review/note_tally.h"
#include "support/isolation.h"

using namespace corvask;

class NoteTallyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A run's count is kept only until the key changes: a key met again after another adds to its
    // own count, and notes left out break no run.
    void countsEachKeyWhereverItsNotesStand_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("resolved");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QStringList() << QStringList() << QString();
        QTest::newRow("one run") << QStringList{"a", "a", "a"} << QStringList() << QStringLiteral("a=3");
        // The run of a is broken twice: its count goes to 1, then to 2 after the two of b, and to
        // 3 after c. Starting afresh at each run would leave a=1.
        QTest::newRow("runs met again")
            << QStringList{"a", "b", "b", "a", "c", "a"} << QStringList() << QStringLiteral("a=3 b=2 c=1");
        // The resolved note on b gets no entry at all, not one of zero.
        QTest::newRow("a run split by a note left out")
            << QStringList{"a", "b", "a"} << QStringList{"b"} << QStringLiteral("a=2");
    }
    void countsEachKeyWhereverItsNotesStand() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, resolved);
        QFETCH(QString, expected);
        QList<ReviewNote> notes;
        for (const QString& path : paths) {
            ReviewNote note = ReviewNote::make(QStringLiteral("/w"), path, ReviewNote::Side::new_, 1,
                                               QStringLiteral("x"), QString(), QStringLiteral("body"));
            if (resolved.contains(path)) note.status = ReviewNote::Status::resolved;
            notes.append(note);
        }
        const QHash<QString, qsizetype> tally = tallyNotes(
            notes, [](const ReviewNote& note) -> const QString& { return note.path; },
            [](const ReviewNote& note) { return note.isUnresolved(); });
        QStringList shown;
        for (auto it = tally.cbegin(); it != tally.cend(); ++it)
            shown.append(it.key() + QLatin1Char('=') + QString::number(it.value()));
        // A QHash has no set order, so the parts are sorted before they are compared. An empty
        // tally gives an empty string.
        shown.sort();
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
    }
};

CORVASK_TEST_MAIN(NoteTallyTest)
#include "test_note_tally.moc"
