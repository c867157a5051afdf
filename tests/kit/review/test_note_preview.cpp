#include "kit/review/note_preview.h"
#include "support/isolation.h"

using namespace corvask;

class NotePreviewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A body of ordinary length is shown whole; a longer one is cut at a line or a word near the
    // limit, never inside a character, and says that it goes on.
    void cutsOnlyWhatIsTooLong_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("preview");
        const QString word = QStringLiteral("word ");
        QTest::newRow("short") << QStringLiteral("Rename this.") << QStringLiteral("Rename this.");
        QTest::newRow("empty") << QString() << QString();
        const QString exactly = QString(QLatin1Char('a')).repeated(NotePreview::characterLimit);
        QTest::newRow("exactly the limit") << exactly << exactly;
        QTest::newRow("words over the limit")
            << word.repeated(NotePreview::characterLimit)
            << word.repeated(NotePreview::characterLimit / word.size()).trimmed() + QStringLiteral("…");
        QTest::newRow("one long word")
            << QString(QLatin1Char('a')).repeated(NotePreview::characterLimit + 1)
            << QString(QLatin1Char('a')).repeated(NotePreview::characterLimit) + QStringLiteral("…");
        QTest::newRow("many lines") << QStringLiteral("line\n").repeated(100)
                                    << QStringLiteral("line\n").repeated(NotePreview::lineLimit).trimmed() +
                                           QStringLiteral("…");
        QTest::newRow("as many lines as shown")
            << QStringLiteral("line\n").repeated(NotePreview::lineLimit - 1) + QStringLiteral("line")
            << QStringLiteral("line\n").repeated(NotePreview::lineLimit - 1) + QStringLiteral("line");
        // A character outside the first plane is two code units: the cut falls before it.
        const QString clef = QStringLiteral("\U0001D11E");
        QTest::newRow("a pair at the cut")
            << QString(QLatin1Char('a')).repeated(NotePreview::characterLimit - 1) + clef
            << QString(QLatin1Char('a')).repeated(NotePreview::characterLimit - 1) + QStringLiteral("…");
    }
    void cutsOnlyWhatIsTooLong() {
        QFETCH(QString, body);
        QFETCH(QString, preview);
        QCOMPARE(NotePreview::text(body), preview);
        QCOMPARE(NotePreview::isCut(body), preview != body);
        QCOMPARE(NotePreview::lineCount(body), preview.count(QLatin1Char('\n')) + 1);
        QVERIFY(NotePreview::text(body).size() <= NotePreview::characterLimit + 1);
    }
};

CORVASK_TEST_MAIN(NotePreviewTest)
#include "test_note_preview.moc"
