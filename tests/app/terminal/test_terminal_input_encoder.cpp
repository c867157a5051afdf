/*
 * Checks the bytes an encoder makes of keys, pastes and focus changes while it shares one output
 * buffer with the emulator in a feed, whose modes are switched by writing escape sequences to that
 * feed.
 */
#include "app/terminal/terminal_feed.h"
#include "app/terminal/terminal_input_encoder.h"

#include <QTest>

using namespace corvask;

class TestTerminalInputEncoder : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // An answer libvterm left in its output goes with the next encoding, once; the look at the paste mode
    // neither sends it nor loses it.
    void carriesWhatWaitsInTheOutput() {
        TerminalFeed feed(24, 80);
        QByteArray& output = feed.libvtermOutput();
        TerminalInputEncoder input(feed.vterm(), output);
        QVERIFY(!input.bracketedPasteEnabled());
        QCOMPARE(input.pasted("hi"), QByteArray("hi"));
        QCOMPARE(feed.write("\x1b[?2004h", 8).bytes, QByteArray());

        // `output` refers to the feed's own buffer, the one the encoder was given, so this
        // assignment is what it finds waiting.
        output = "waiting";
        QVERIFY(input.bracketedPasteEnabled());
        QCOMPARE(input.pasted("hi"), QByteArray("\x1b[200~hi\x1b[201~"));
        QCOMPARE(output, QByteArray("waiting"));
        QCOMPARE(input.key(TerminalKey::up, {}), QByteArray("waiting\x1b[A"));
        // The key before took the waiting bytes along, so Alt+x is ESC and the letter alone.
        QCOMPARE(input.character(U'x', TerminalModifier::alt), QByteArray("\x1bx"));
    }

    void reportsFocusOnlyWhenAsked() {
        TerminalFeed feed(24, 80);
        TerminalInputEncoder input(feed.vterm(), feed.libvtermOutput());
        QVERIFY(input.focus(true).isEmpty());
        feed.write("\x1b[?1004h", 8);
        QCOMPARE(input.focus(false), QByteArray("\x1b[O"));
        QCOMPARE(input.focus(true), QByteArray("\x1b[I"));
    }
};

QTEST_GUILESS_MAIN(TestTerminalInputEncoder)
#include "test_terminal_input_encoder.moc"
