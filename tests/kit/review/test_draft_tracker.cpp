/*
 * Checks a running count of the characters typed into a draft. DraftTracker::apply takes one key
 * press and the count before it, and returns the count after it; DraftTracker::pastedCharacters
 * does the same for the bytes of a bracketed paste. The rows supply the old count, so each stands
 * alone. Characters are counted as the user sees them, not as code units or bytes.
 */
#include "kit/review/draft_tracker.h"
#include "support/isolation.h"

using namespace corvask;
using Keystroke = DraftTracker::Keystroke;

namespace {

// A key press; `modifiers` holds the letters c(ontrol), o(ption), s(hift), m (command), i(nput method).
Keystroke key(const QString& characters, const char* modifiers = "", bool isReturn = false) {
    // The values are positional, so their order must follow the members of Keystroke: Return,
    // characters, control, option, shift, command, input method.
    const QByteArray held(modifiers);
    return Keystroke{isReturn,           characters,         held.contains('c'), held.contains('o'),
                     held.contains('s'), held.contains('m'), held.contains('i')};
}

// Return carries a carriage return as its text as well as the flag, so one that is not handled as
// Return would reach the rules for ordinary characters.
Keystroke returnKey(const char* modifiers = "") {
    return key(QStringLiteral("\r"), modifiers, true);
}

QByteArray opener() {
    return QByteArrayLiteral("\x1b[200~");
}
QByteArray closer() {
    return QByteArrayLiteral("\x1b[201~");
}

} // namespace

Q_DECLARE_METATYPE(Keystroke)

class DraftTrackerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void apply_data() {
        QTest::addColumn<Keystroke>("keystroke");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        const QString backspace(QChar(DraftTracker::backspace)),
            forwardDelete(QChar(DraftTracker::forwardDelete));
        // Command and a composing input method win over everything else, Return included, and
        // leave the count as it was.
        QTest::newRow("command Return") << returnKey("m") << 5 << 5;
        QTest::newRow("command letter") << key("a", "m") << 5 << 5;
        QTest::newRow("composing") << key("a", "i") << 2 << 2;
        QTest::newRow("composing Return") << returnKey("i") << 2 << 2;
        // Return with shift, option or control counts as one more character, 5 to 6, whereas plain
        // Return sets the count to 0.
        QTest::newRow("shift Return") << returnKey("s") << 5 << 6;
        QTest::newRow("option Return") << returnKey("o") << 5 << 6;
        QTest::newRow("control Return") << returnKey("c") << 5 << 6;
        QTest::newRow("Return") << returnKey() << 5 << 0;
        QTest::newRow("control C") << key("c", "c") << 7 << 0;
        // The upper-case U shows that control shortcuts are matched without regard to case.
        QTest::newRow("control shift U") << key("U", "cs") << 7 << 0;
        QTest::newRow("control H") << key("h", "c") << 3 << 2;
        // Takes away one, like Backspace, because the count alone does not tell how long the last
        // word is.
        QTest::newRow("control W") << key("w", "c") << 3 << 2;
        // The count stops at 0 and never turns negative.
        QTest::newRow("control W on 0") << key("w", "c") << 0 << 0;
        QTest::newRow("control Backspace") << key(backspace, "c") << 3 << 2;
        QTest::newRow("control Delete") << key(forwardDelete, "c") << 3 << 2;
        QTest::newRow("control A") << key("a", "c") << 3 << 3;
        QTest::newRow("Backspace on 0") << key(backspace) << 0 << 0;
        QTest::newRow("Backspace") << key(backspace) << 3 << 2;
        QTest::newRow("Delete") << key(forwardDelete) << 3 << 2;
        QTest::newRow("letter") << key("a") << 0 << 1;
        QTest::newRow("shifted letter") << key("A", "s") << 1 << 2;
        QTest::newRow("accented letter") << key(QStringLiteral("é")) << 0 << 1;
        QTest::newRow("combining mark") << key(QStringLiteral("e\u0301")) << 0 << 1;
        QTest::newRow("emoji with skin tone") << key(QStringLiteral("👍🏽")) << 0 << 1;
        // Three emoji and two joiners make eight UTF-16 units but one visible character, so the
        // count rises by one.
        QTest::newRow("emoji family") << key(QStringLiteral("👩\u200d👩\u200d👧")) << 0 << 1;
        QTest::newRow("flag") << key(QStringLiteral("🇩🇪")) << 0 << 1;
        QTest::newRow("two characters at once") << key(QStringLiteral("ab")) << 1 << 3;
        // Tab is a control character that still counts, unlike the escape below.
        QTest::newRow("tab") << key("\t") << 0 << 1;
        QTest::newRow("option character") << key(QStringLiteral("å"), "o") << 0 << 1;
        QTest::newRow("escape") << key("\x1b") << 4 << 4;
        // macOS reports arrow and function keys as characters from a private-use range starting at
        // U+F700; they put no text into the draft.
        QTest::newRow("arrow key") << key(QStringLiteral("\uf700")) << 4 << 4;
        QTest::newRow("F1") << key(QStringLiteral("\uf704")) << 4 << 4;
        QTest::newRow("no characters") << key(QString()) << 4 << 4;
    }
    void apply() {
        QFETCH(Keystroke, keystroke);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(DraftTracker::apply(keystroke, count), expected);
    }

    void pastedCharacters_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("five letters") << opener() + "hello" + closer() << 0 << 5;
        // A paste without content still adds one, 2 to 3, so a draft never looks empty after a
        // paste.
        QTest::newRow("empty paste") << opener() + closer() << 2 << 3;
        QTest::newRow("opener alone") << opener() << 0 << 1;
        // Without a closing sequence everything after the opening one is counted.
        QTest::newRow("no closer") << opener() + "abc" << 0 << 3;
        QTest::newRow("no opener") << QByteArray("hello") << 4 << 4;
        // The final ~ of the opening sequence is absent, so this is not taken as a paste and the
        // count stays at 4.
        QTest::newRow("opener cut short") << QByteArray("\x1b[200hello") << 4 << 4;
        // The accented word has five visible characters, the space is one and the family one, so 1
        // + 7 = 8.
        QTest::newRow("graphemes") << opener() + QStringLiteral("he\u0301llo 👩\u200d👩\u200d👧").toUtf8() +
                                          closer()
                                   << 1 << 8;
        // Neither byte can occur in UTF-8; each counts as one character.
        QTest::newRow("invalid bytes") << opener() + "\xff\xfe" + closer() << 0 << 2;
    }
    void pastedCharacters() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(DraftTracker::pastedCharacters(bytes, count), expected);
    }
};

CORVASK_TEST_MAIN(DraftTrackerTest)
#include "test_draft_tracker.moc"
