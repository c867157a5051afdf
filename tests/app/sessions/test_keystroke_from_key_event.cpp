/*
 * Checks how a Qt key press becomes a DraftTracker::Keystroke and what that keystroke does to the
 * count of unsent characters. Each table row builds one event, converts it and applies it to a
 * count of 5, so conversion and counting are tested together. A second test looks at the converted
 * fields directly, where a wrong character could still give the right count.
 */
#include "app/sessions/keystroke_from_key_event.h"
#include "support/widgets_test_main.h"

#include <QKeyEvent>

using namespace corvask;

// Lets the modifiers travel through the test table, which stores its cells as meta types.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class KeystrokeFromKeyEventTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // What a key press does to a count of 5 unsent characters.
    void keyPresses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("composing");
        // From a start of 5, 6 means a character was added, 4 that one was removed, 0 that the
        // draft is gone and 5 that the key left it alone.
        QTest::addColumn<int>("expected");
        // The table checks each cell's exact type against its column, so a bare Qt::NoModifier
        // enumerator would not fit; the single modifiers below are wrapped for the same reason.
        const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << false << 6;
        // While an input method is composing, the same key and text add nothing.
        QTest::newRow("letter while composing") << int(Qt::Key_A) << none << "a" << true << 5;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << false << 4;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << false << 4;
        QTest::newRow("ctrl Backspace") << int(Qt::Key_Backspace) << ctrl << "\b" << false << 4;
        QTest::newRow("ctrl C") << int(Qt::Key_C) << ctrl << "\x03" << false << 0;
        QTest::newRow("ctrl U") << int(Qt::Key_U) << ctrl << "\x15" << false << 0;
        // Counts as one character removed, however long the word before the cursor.
        QTest::newRow("ctrl W") << int(Qt::Key_W) << ctrl << "\x17" << false << 4;
        QTest::newRow("ctrl H") << int(Qt::Key_H) << ctrl << "\b" << false << 4;
        QTest::newRow("ctrl A") << int(Qt::Key_A) << ctrl << "\x01" << false << 5;
        // The text is the same "\x03" as for ctrl C, which gives 0, so only the shift modifier can
        // tell the two apart.
        QTest::newRow("ctrl shift C is a shortcut")
            << int(Qt::Key_C) << (ctrl | Qt::ShiftModifier) << "\x03" << false << 5;
        QTest::newRow("super is a shortcut")
            << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::MetaModifier) << "a" << false << 5;
        QTest::newRow("Return") << int(Qt::Key_Return) << none << "\r" << false << 0;
        // The keypad modifier must not count like shift or alt, which turn Return into one more
        // character.
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "\r" << false << 0;
        QTest::newRow("shift Return")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "\r" << false << 6;
        QTest::newRow("alt Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << "\r"
                                    << false << 6;
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << false << 5;
        QTest::newRow("arrow") << int(Qt::Key_Left) << none << "" << false << 5;
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << false << 6;
    }
    void keyPresses() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, composing);
        QFETCH(int, expected);
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCOMPARE(DraftTracker::apply(keystrokeFromKeyEvent(event, composing), 5), expected);
    }

    void fields() {
        const DraftTracker::Keystroke deleted = keystrokeFromKeyEvent(
            QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")), false);
        // Qt's text for Delete, "\x7f", is the very character a Backspace keystroke carries below,
        // so the conversion cannot simply pass the text on: Delete becomes U+F728 and Backspace,
        // whose text is "\b", becomes U+007F.
        QCOMPARE(deleted.characters, QString(QChar(0xf728)));
        const DraftTracker::Keystroke backspace = keystrokeFromKeyEvent(
            QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")), false);
        QCOMPARE(backspace.characters, QString(QChar(0x7f)));
        const DraftTracker::Keystroke control = keystrokeFromKeyEvent(
            QKeyEvent(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17")), false);
        // The control character "\x17" is turned back into its letter, and the control flag
        // carries the rest.
        QCOMPARE(control.characters, QStringLiteral("w"));
        QVERIFY(control.control && !control.command && !control.shift && !control.option);
    }
};

CORVASK_WIDGETS_TEST_MAIN(KeystrokeFromKeyEventTest)
#include "test_keystroke_from_key_event.moc"
