#include "kit/review/note_line_counts.h"
#include "kit/review/note_preview.h"
#include "support/isolation.h"

using namespace corvask;

class NoteLineCountsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A count holds for the very body it was made for: an edit, even to a body of the same text, and
    // a note added since are counted by the caller, never given the old count.
    void aCountHoldsOnlyForItsBody() {
        ReviewNote note =
            ReviewNote::make(QStringLiteral("/w"), QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                             QStringLiteral("x"), QString(), QStringLiteral("one\ntwo\nthree"));
        const NoteLineCounts counts = NoteLineCounts::of({note});
        QCOMPARE(counts.lines(note), std::optional<int>(3));
        const ReviewNote copied = note;
        QCOMPARE(counts.lines(copied), std::optional<int>(3));

        ReviewNote edited = note;
        edited.body = QStringLiteral("one");
        QCOMPARE(counts.lines(edited), std::nullopt);
        ReviewNote retyped = note;
        retyped.body = QString::fromUtf8("one\ntwo\nthree");
        QCOMPARE(counts.lines(retyped), std::nullopt);
        const ReviewNote added =
            ReviewNote::make(QStringLiteral("/w"), QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                             QStringLiteral("x"), QString(), note.body);
        QCOMPARE(counts.lines(added), std::nullopt);
        QCOMPARE(NotePreview::lineCount(edited.body), 1);
    }
};

CORVASK_TEST_MAIN(NoteLineCountsTest)
#include "test_note_line_counts.moc"
