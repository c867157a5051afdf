#include "app/terminal/terminal_emulator.h"
#include "support/libvterm_screen.h"
#include "support/terminal_screen.h"

#include <QRandomGenerator>
#include <QTest>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A resize between two feeds, in a test's output.
QByteArray resizeTo(int rows, int columns) {
    return QByteArray("\xfe") + char(rows) + char(columns);
}

// Feeds the output to the terminal in pieces of `piece` bytes (each part between resizes whole for 0),
// resizing at each resizeTo(), and compares its screen with libvterm's after every part and resize.
QString firstDifference(TerminalEmulator& terminal, const QByteArray& output, qsizetype piece = 0) {
    LibvtermScreen reference(terminal);
    qsizetype from = 0;
    for (qsizetype at = 0; at <= output.size(); ++at) {
        if (at < output.size() && output[at] != '\xfe') continue;
        const QByteArrayView part = QByteArrayView(output).sliced(from, at - from);
        const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(part.size(), 1);
        for (qsizetype cut = 0; cut < part.size(); cut += step)
            terminal.feed(part.sliced(cut, std::min(step, part.size() - cut)));
        if (QString difference = screenDifference(terminal, reference); !difference.isEmpty())
            return QStringLiteral("after byte %1: %2").arg(at).arg(difference);
        if (at + 2 < output.size()) {
            terminal.resize(static_cast<unsigned char>(output[at + 1]),
                            static_cast<unsigned char>(output[at + 2]));
            if (QString difference = screenDifference(terminal, reference); !difference.isEmpty())
                return QStringLiteral("after the resize at byte %1: %2").arg(at).arg(difference);
            at += 2;
        }
        from = at + 1;
    }
    return {};
}

QString firstDifference(int rows, int columns, const QByteArray& output, int scrollbackLimit = 20) {
    TerminalEmulator terminal(rows, columns);
    terminal.setScrollbackLimit(scrollbackLimit);
    return firstDifference(terminal, output);
}

// Coloured lines as a log in colour prints them: words in 16, 256 and true colours, bold, resets.
QByteArray colouredLines(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "c" + QByteArray::number(i * 7919, 16) + " \x1b[3" + QByteArray::number(i % 8) +
               "mau\x1b[0m \x1b[38;5;" + QByteArray::number(i * 37 % 256) + "mf" + QByteArray::number(i) +
               "\x1b[0m \x1b[1;38;2;" + QByteArray::number(i % 256) + ";100;200m+" +
               QByteArray::number(i % 97) + "\x1b[0m " + QByteArray(i % 13, 'x') + "\r\n";
    return out;
}

QByteArray lines(int count, const char* prefix = "line ") {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += prefix + QByteArray::number(i) + "\r\n";
    return out;
}

const QByteArray wide = "\xe4\xb8\xad";                                       // U+4E2D
const QByteArray acute = "e\xcc\x81";                                         // e and a combining acute
const QByteArray marks = "a\xcc\x88\xcc\xa3\xcc\x81\xcc\x80\xcc\x82\xcc\x83"; // more marks than a cell keeps

// Pieces of output a random mix is made of.
const QList<QByteArray>& pieces() {
    static const QList<QByteArray> all = {
        "x",
        "hello ",
        "\r\n",
        "\n",
        "\r",
        "\t",
        "\b",
        wide,
        acute,
        marks,
        "\xcc\x81", // a mark by itself, joined to whatever came before
        "four",
        "\xf0\x9f\x98\x80",
        "\x1b[1m",
        "\x1b[4m",
        "\x1b[4:3m",
        "\x1b[3m",
        "\x1b[5m",
        "\x1b[7m",
        "\x1b[9m",
        "\x1b[12m",
        "\x1b[m",
        "\x1b[31m",
        "\x1b[42m",
        "\x1b[38;5;200m",
        "\x1b[48;2;1;2;3m",
        "\x1b[39;49m",
        "\x1b[97;104m",
        "\x1b[;32;22;23;24;25;27;29m",
        "\x1b[0;1;3;4;5;7;9;21;15;38;5;3;100m",
        "\x1b[38;5;3m",
        "\x1b[8m",
        "\x1b[38;2;300;1;1m",
        "\x1b[99999999999m",
        "\x1b[38;5;4294967297m",
        "\x1b[4294967300h",
        "\x1b[9999999999C",
        "\x1b[000000000000000000004h",
        "\x1b[48;5m",
        "\x1b[H",
        "\x1b[3;5H",
        "\x1b[99;99H",
        "\x1b[2A",
        "\x1b[3C",
        "\x1b[G",
        "\x1b[5G",
        "\x1b[d",
        "\x1b[K",
        "\x1b[1K",
        "\x1b[2K",
        "\x1b[J",
        "\x1b[1J",
        "\x1b[2J",
        "\x1b[3X",
        "\x1b[?K",
        "\x1b[?J",
        "\x1b[2;5r",
        "\x1b[r",
        "\x1b[?6h",
        "\x1b[?6l",
        "\x1b[?69h\x1b[3;8s",
        "\x1b[?69l",
        "\x1bM",
        "\x1b"
        "D",
        "\x1b"
        "E",
        "\x1b[2S",
        "\x1b[2T",
        "\x1b[2L",
        "\x1b[M",
        "\x1b[3@",
        "\x1b[2P",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[?1047h",
        "\x1b[?1047l",
        "\x1b[?47h",
        "\x1b[?47l",
        "\x1b[?5h",
        "\x1b[?5l",
        "\x1b#3",
        "\x1b#4",
        "\x1b#5",
        "\x1b#6",
        "\x1b#8",
        "\x1b[1\"q",
        "\x1b[0\"q",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1b[s",
        "\x1b[u",
        "a\x1b[4b",
        "\x1b"
        "c",
        "\x1b]0;title\x07",
        "\x1b[?25l",
        "\x1b[?25h",
        "\x1b[6n",
        "plain text, long enough to run past a narrow screen's edge ",
        "\x1b(0",
        "\x1b(B",
        "\x1b)0",
        "\x0e",
        "\x0f",
        "\x1b"
        "n",
        "\x1bN",
        "\x1b]0;\x0e\x07",
        "\x1b[4:1h",
    };
    return all;
}

} // namespace

class TestTerminalScreen : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Each kind of change a program makes, and the inputs of the emulator's own tests.
    void showsWhatLibvtermsScreenShows_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("text that wraps and scrolls into the scroll-back")
            << 5 << 10 << lines(30, "a longer line ") + "tail";
        QTest::newRow("scroll-back at its limit") << 4 << 12 << lines(80);
        QTest::newRow("combining characters") << 3 << 10 << acute + " " + marks + "\x1b[1;1H" + acute + acute;
        QTest::newRow("wide characters at the edges and overwritten halves")
            << 3 << 10
            << "ab" + wide + wide + wide + wide + wide + "\x1b[1;3Hx\x1b[1;6H" + wide + "\x1b[2;10H" + wide +
                   "\x1b[3;1H" + acute + "\r" + wide;
        QTest::newRow("attributes and colours")
            << 3 << 40
            << QByteArray("\x1b[1mb\x1b[4mu\x1b[4:3mc\x1b[21md\x1b[3mi\x1b[5mk\x1b[7mr\x1b[9ms\x1b[13mf\x1b[m"
                          "\x1b[31mr\x1b[42mg\x1b[38;5;200mi\x1b[48;2;1;2;3mt\x1b[39;49md\x1b[1;31mb"
                          "\x1b[91mh\x1b[7;33;44mr\x1b[m.");
        QTest::newRow("erases take the background")
            << 4 << 10
            << QByteArray("abcdefghij\r\nklmnop\x1b[44m\x1b[2;3H\x1b[K\x1b[1;5H\x1b[1K\x1b[41m\x1b[3;2H"
                          "\x1b[J\x1b[1;1H\x1b[3X\x1b[7m\x1b[2;1H\x1b[2K\x1b[m\x1b[45m\x1b[2J");
        QTest::newRow("scroll region")
            << 6 << 10
            << "top\x1b[2;4r\x1b[4H" + lines(6) + "\x1b[2H\x1bM\x1bM\x1b[2S\x1b[T\x1b[r\x1b[6Hend\r\n\n";
        QTest::newRow("left and right margins") << 5 << 12
                                                << "\x1b[?69h\x1b[3;8s\x1b[2;4r" + lines(5, "0123456789") +
                                                       "\x1b[2;3H\x1b[2@\x1b[P\x1b[L\x1b[M"
                                                       "\x1b[S\x1b[T\x1bM\x1b[?69l\x1b[r";
        QTest::newRow("insert and delete lines and characters")
            << 5 << 10
            << lines(5, "row") +
                   "\x1b[2;3H\x1b[2L\x1b[M\x1b[3@\x1b[2P\x1b[4hxy\x1b[4l\x1b[99@\x1b[99P\x1b[9L";
        QTest::newRow("alternate screen kept apart") << 4 << 10
                                                     << lines(6) + "\x1b[?1049h\x1b[41m" + lines(8, "alt ") +
                                                            "\x1b[?1049lback\x1b[?1047hx\x1b[?1047l"
                                                            "\x1b[?47hy\x1b[?47l";
        QTest::newRow("reverse screen") << 3 << 10 << "\x1b[?5h" + lines(5) + "\x1b[7mr\x1b[?5lz";
        QTest::newRow("double width and height lines")
            << 4 << 10 << QByteArray("abcdefghij\x1b#6\r\nklm\x1b#3\r\nklm\x1b#4\r\nxy\x1b#5\x1b[1;1H\x1b#8");
        QTest::newRow("selective erase spares protected cells")
            << 3 << 10 << QByteArray("ab\x1b[1\"qcd\x1b[0\"qef\r\nghij\x1b[?2J\x1b[1;1H\x1b[?K\x1b[2Jx");
        QTest::newRow("repeat and reset") << 3 << 10
                                          << QByteArray("a\x1b[4b\x1b[1;31mz\x1b"
                                                        "c\x1b[2bq");
        QTest::newRow("shorter screen pushes, taller pulls back")
            << 6 << 10
            << lines(12) + "\x1b[3;4Hmid" + resizeTo(3, 10) + "x" + resizeTo(8, 10) + "y" + resizeTo(2, 10) +
                   resizeTo(10, 10);
        QTest::newRow("shorter screen with blank rows below the cursor")
            << 6 << 10 << "a\r\nb" + resizeTo(3, 10) + "c" + resizeTo(6, 10);
        QTest::newRow("narrower screen cuts wide characters, wider brings them back")
            << 4 << 10
            << lines(6, "12345678" + wide) + "1234567" + wide + resizeTo(4, 9) + "\r\n\n" + resizeTo(8, 9) +
                   resizeTo(8, 4) + resizeTo(10, 20);
        QTest::newRow("resizes on the alternate screen")
            << 5 << 10
            << lines(8) + "\x1b[?1049h" + lines(8, "alt") + resizeTo(3, 7) + resizeTo(9, 12) + "\x1b[?1049l" +
                   resizeTo(4, 12);
        QTest::newRow("resize with a pen set") << 3 << 5 << "\x1b[1;7;41m" + lines(4) + resizeTo(6, 9);
        QTest::newRow("resize on a reverse screen")
            << 3 << 5 << "\x1b[?5h" + lines(6) + resizeTo(6, 9) + "\x1b[?5l" + resizeTo(2, 9);
        QTest::newRow("scroll region on a smaller screen") << 35 << 55
                                                           << "\x1b\x1b\x1b\x1b[4r" + resizeTo(1, 2) +
                                                                  "\xfd\xee"
                                                                  "8\xe4\r\nx\r\ny\x1b[S\x1b[T\x1bM" +
                                                                  resizeTo(10, 20) + "\x1b[5;1Halive\r\n\r\n";
        QTest::newRow("text below the cursor on a shorter screen")
            << 4 << 10 << "a\r\nb\r\nc\r\nd\x1b[1;3H" + resizeTo(1, 10) + "\x1b[Kx" + resizeTo(4, 10);
        QTest::newRow("wide character in one column") << 3 << 1 << "x" + wide + "\r\n" + wide;
        QTest::newRow("huge parameters")
            << 3 << 10
            << QByteArray("\x1b[99999999999999999999;99999999999H\x1b[1;99999999999r\x1b[999999999999@"
                          "\x1b[99999999999L\x1b[99999999999b\x1b[99999999999S\x1b[99999999999T");
        QTest::newRow("control inside a string's end")
            << 3 << 10 << QByteArray("\x1b]0;x\x1b\x11\\\x1bPx\x1b\x7f\\");
        QTest::newRow("alignment test, then a smaller screen")
            << 24 << 10 << "\x1b[20;1H\x1b#8" + resizeTo(3, 5);
        QTest::newRow("wide character moved to the right edge and repeated")
            << 3 << 10
            << wide + "\x1b[1;10H\x1b[b" + "x" + wide + "\x1b[4b\x1b[?7l" + wide + "\x1b[1;9H\x1b[3b";
        QTest::newRow("cursor restored to a place a smaller screen lacks")
            << 7 << 16
            << "\x1b"
               "E\x1b"
               "7\x1b[4h" +
                   resizeTo(1, 8) +
                   "\x1b"
                   "8h\x1b[s" +
                   resizeTo(5, 8) + "\x1b[5;5H\x1b[s" + resizeTo(2, 3) + "\x1b[uh\x1b[?1049h" +
                   resizeTo(9, 9) + "\x1b[9;9H\x1b[?1049l" + resizeTo(1, 2) + "\x1b[?1048lh";
        // Found by fuzzing: libvterm printed memory it never wrote.
        QTest::newRow("unfinished character spoilt in the next feed")
            << 3 << 20
            << "\xf0" + resizeTo(3, 20) + "\xc2~\xc2~" + resizeTo(3, 20) + "\xe4\xb8" + resizeTo(3, 20) +
                   "\xf0\xc2~" + resizeTo(3, 20) + "\xfc\x80" + resizeTo(3, 20) + "\x80\x80\x80\x80x";
        QTest::newRow("unfinished characters cut short by controls")
            << 1 << 3
            << QByteArray(
                   "\xc0\x00\xc0\xc0\xc0\xc0\xc0\xc0\xc0]\xe4\x07\xb8\xad\xf0\x1b[m\xc2~x\xf0\xc2\x00\xc2~");
        // Each part is compared before the next: a reset or a scroll would hide what went wrong.
        QTest::newRow("plain text under what changes how it prints")
            << 6 << 12
            << "abcdefghijklmnopqrstuvwxyz\x1b(0lqqqqk\x1b(Bplain" + resizeTo(6, 12) +
                   "\x1b)0\x0elqqqqqqk\x0fplain\x1b*0\x1bNqqqqq" + resizeTo(6, 12) + "\x1bnqqqqqqq\x0f" +
                   resizeTo(6, 12) + "\r\n  right side\r\x1b[4hinserted" + resizeTo(6, 12) +
                   "\x1b[4lover\x1b(0\x1b" + "7\x1b(B\x1b" + "8qqqqqq" + resizeTo(6, 12) +
                   "\x1b]0;\x0e\x07qqqqqq\x0f\r\n" + resizeTo(6, 12) + "\x1b#6double width\r\n" +
                   resizeTo(6, 12) + "\x1b[2;5r\x1b[?6h\x1b[3;1Horigin mode text" + resizeTo(6, 12) +
                   "\x1b[?6l\x1b[r\x1b[1;31mpen\x1b[44m and more\x1b[m\x1b[6;9Hedge text" + resizeTo(6, 12) +
                   "\r\ncombining" + acute + "\xcc\x81 after" + resizeTo(6, 12) + "\x1b" + "cplain again";
        // Short lines at the bottom of the screen are scrolled without libvterm while nothing else can
        // change how a line feed scrolls; each part is compared before the next.
        const QByteArray compare = resizeTo(4, 10);
        QTest::newRow("lines scrolled at the bottom, up to the edge and past it")
            << 4 << 10
            << lines(6) + "123456789\r\n" + compare + "1234567890\r\n" + compare + "12345678901234\r\n" +
                   lines(2) + compare + "prompt$ ab\r\n" + lines(2) + compare + "\x1b[1;1H" + lines(6) +
                   compare + "\x1b[44m" + lines(3) + "\x1b[m" + compare + "\x1b[?5h" + lines(3) + "\x1b[?5l" +
                   compare + "1234567890\r\r\n\r\n" + compare + "\r\n\r\n\r\nend";
        QTest::newRow("lines scrolled at the bottom under what changes how they scroll")
            << 4 << 10
            << lines(6) + "\x1b[2;3r" + compare + lines(5, "region ") + compare + "\x1b[r\x1b[4H" + lines(3) +
                   compare + "\x1b#6wide\r\n" + lines(2) + compare + lines(3) + compare + "\x1b[4h" +
                   lines(3, "ins") + "\x1b[4l" + compare + "\x1b(0" + lines(3, "q") + "\x1b(B" + compare +
                   "\x1bNq\r\n" + lines(2) + compare + "\x1b[?1049h\x1b[4;1H" + lines(5, "alt") +
                   "\x1b[?1049l" + compare + "\x1b[?6h" + lines(3) + compare + "\x1b[?6l" + lines(3);
        QTest::newRow("lines scrolled at the bottom of a screen of two columns")
            << 3 << 2 << QByteArray("x\r\nab\r\n\r\nxy\r\nz\r\n\r\n");
        QTest::newRow("marks after plain text and colour codes")
            << 3 << 40
            << QByteArray("plain\x1b[31m\xcc\x81 "
                          "text\x1b[1;32m\x1b[mmore\x1b[44m\r\xcc\x81words\x1b[m\x1b[1;17H\xcc\x81") +
                   "again\x1b[?1m\xcc\x81last\x1b[7m\x1b[2;1H\xcc\x81\x1b[mtext\x1b[1;4H\x1b[m\xcc\x81";
        QTest::newRow("control sequence with two leaders, then text")
            << 7 << 40 << QByteArray("\x07\x87\x1b[??1l0?10\x1b[?<4hmore text");
        QTest::newRow("C1 control after what other terminals take for a string's start")
            << 5 << 10 << QByteArray("\x1b^\xc2\x9b\x1b[X\x1b[4h\x1b_\xc2\x9b\xff\x1a\x1bXtext\x1b\\");
        QTest::newRow("plain text that ends a character left unfinished")
            << 10 << 127
            << QByteArray("\xc0____\x14\xe4\xb8plain text") + resizeTo(10, 127) + "\xf0" + resizeTo(10, 127) +
                   "more plain text";
        QTest::newRow("C1 controls written as text")
            << 3 << 10 << QByteArray("\x1b[4h\xc2\x9bx\xc2\x9b\x1b[Kxa\xc2\x80");
        // Found by fuzzing: the bytes around a dropped C1 control joined into another, and the erase after
        // it crashed libvterm's screen.
        QTest::newRow("C1 control joined around dropped bytes")
            << 9 << 40 << QByteArrayLiteral("\xc2\xc2\x89\x9d\x1b[\x00\x00J\x06\xc2\x00\x9b\x1b[K");
        // Found by fuzzing: libvterm printed memory it never wrote, so the screens differed by chance.
        QTest::newRow("character cut short by one held for the next write")
            << 6 << 127 << "\xf8\xf8" + resizeTo(0, 40) + "+\xc3\x66\xe4\xe4" + resizeTo(3, 9) + "+\xc3\x66";
        // Found by fuzzing: a wide character that reaches the last column leaves a wrap pending through
        // line feeds, and the short line after it on the bottom row was written where libvterm wraps it.
        QTest::newRow("short line after a wide character at the edge and line feeds")
            << 3 << 10 << lines(3) + "12345678" + wide + "\n\nx\r\n";
        QTest::newRow("short line after a wide character on a screen of two columns")
            << 24 << 13 << "4" + resizeTo(4, 0) + "im\n\xf0\x9f\x98\x80\n\na\r\n";
        QTest::newRow("empty line, then a short one, after a wide character on a screen of two columns")
            << 4 << 0 << "\n\n\n" + wide + "\n\n\r\nx\r\n";
        QTest::newRow("character cut short by a DEL")
            << 6 << 5 << "\xe0\xff\xc0" + resizeTo(3, 7) + "\xc2\x7f]\xc2\\" + resizeTo(5, 3) + "\x9b";
        // Found by fuzzing: a repeat after a control hung libvterm once the character that spoilt the
        // sequence before it was settled away.
        QTest::newRow("sequence spoilt by a character a control cuts short")
            << 1 << 24 << "\x1b[\xc3\x08\x62\xd8\xff\x09\xd7nn" + resizeTo(0, 78);
        QTest::newRow("sequence spoilt by a character a line feed cuts short")
            << 14 << 114 << "\x1b[65535\n\xf4\n\nb" + resizeTo(14, 114) + "*";
        // Found by fuzzing: the sequence written on a resize ended one that the output had open, unknown to
        // the guard, and the C1 control after it crashed libvterm's screen.
        QTest::newRow("escape left open at a resize")
            << 37 << 0 << ">\x1b\xd0" + resizeTo(0, 0) + "\xc2\x9b\x1b[K";
        // Found by fuzzing: the pen libvterm was given before the escape brought back the cursor that the
        // narrower screen left beyond its double-width row.
        QTest::newRow("pen set before a narrower screen cuts a double-width row")
            << 4 << 10 << "\x1b#6\x1b[me" + resizeTo(4, 2) + "\x1bo";
        // Found by fuzzing: a line feed took the cursor past a double-width row's end, and the pen set
        // before it, given to libvterm ahead of the next escape, pulled the cursor back.
        QTest::newRow("pen set before a line feed past a double-width row's end")
            << 27 << 10 << QByteArray("\n\x1b#6\x1b[r\t\x1b[m\n\x1b/");
        // Found by fuzzing: libvterm reads the palette of a colour's selector that ends a pen sequence from
        // beyond its arguments, where the pen the emulator had given it left its own.
        QTest::newRow("colour's selector without a palette after a pen set here")
            << 3 << 10 << QByteArray("\x1b[32;41ma\x1b[Hb\x1b[48mx\x1b[4\a8my");
        // Found by fuzzing: a wrap left pending at a double-width row's end outlived the row's width, and
        // the text after it was written in the row, where libvterm wraps it.
        QTest::newRow("text after a wrap left pending at a double-height row's end")
            << 10 << 13 << QByteArray("2;\x1b#3$18\x9b\x1b#5y$18");
        QTest::newRow("short line after a wrap left pending at a double-width row's end and line feeds")
            << 3 << 13 << QByteArray("\x1b[3;1H\x1b#6abcdef\x1b#5\n\nxyzw\r\n");
        // Found by fuzzing: libvterm joins no marks of a later write to a character it printed at a
        // row's end, and the character before them went to it in a write of its own.
        QTest::newRow("marks after a character at a row's end") << 4 << 2 << QByteArray("\xffZ\xcc\x86");
        QTest::newRow("marks after characters that wrap at a row's end")
            << 2 << 2 << QByteArray("\xff\xff\x1dZZ\xcc\x81");
        QTest::newRow("numbers larger than the terminal reads")
            << 4 << 40
            << QByteArray(
                   "a\x1b[2147483648mb\x1b[38;5;4294967297mc\x1b[48;2;1;99999999999;3md\x1b[38:5:"
                   "99999999999me"
                   "\x1b[1;4294967297Hf\x1b[99999999999bg\x1b[4294967300hh\x1b[D\x1b[0000000000000000000004hi"
                   "\x1b[9999999999C\x1b[42949\a67300hj\x1b[1;99999999999rk\x1b[") +
                   QByteArray(5000, '9') + "ml";
    }
    void showsWhatLibvtermsScreenShows() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QByteArray, output);
        const QString difference = firstDifference(rows, columns, output);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The output cut into pieces of every size up to 24 bytes, as a pty may hand it over: the screen and
    // scroll-back are libvterm's, and their text, soft-wrapped rows joined, is the same wherever the
    // cuts fall.
    void keepsItsContentsWhereverTheOutputIsCut_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("text");
        QTest::newRow("wide characters at the line's end")
            << 4 << 10
            << "\x1b[32mabcdefgh" + wide + "\x1b[mij\r\nabcdefghi" + wide + "k\r\n\x1b[1mab" + wide + wide +
                   wide + wide + "\x1b[mz\r\n1234567" + wide + "\x1b[31m\n\nend" + wide + "\r\n"
            << QStringLiteral("abcdefgh\u4e2dij\nabcdefghi\n\u4e2dk\nab\u4e2d\u4e2d\u4e2d\u4e2dz\n1234567"
                              "\u4e2d\n\n         end\u4e2d\n");
        QTest::newRow("combining marks after text and colours")
            << 4 << 12
            << "plain text\xcc\x81 and \x1b[31mred\x1b[m" + acute + " mo\x1b[44m\xcc\x81re words\r\n" +
                   marks + "tail words\xcc\x81\x1b[1m\xcc\x81x\x1b[m\r\n"
            << QStringLiteral("plain text\u0301 and rede\u0301 mo\u0301re "
                              "words\na\u0308\u0323\u0301\u0300\u0302tail words\u0301\u0301x\n");
        QTest::newRow("runs of colour codes")
            << 5 << 16 << colouredLines(14)
            << QStringLiteral("c3dde au f2 +2 xx\nc5ccd au f3 +3 xxx\nc7bbc au f4 +4 xxxx\nc9aab au f5 +5 "
                              "xxxxx\ncb99a au f6 +6 xxxxxx\ncd889 au f7 +7 xxxxxxx\ncf778 au f8 +8 "
                              "xxxxxxxx\nc11667 au f9 +9 xxxxxxxxx\nc13556 au f10 +10 xxxxxxxxxx\nc15445 au "
                              "f11 +11 xxxxxxxxxxx\nc17334 au f12 +12 xxxxxxxxxxxx\nc19223 au f13 +13\n");
        QTest::newRow("scroll region")
            << 5 << 24 << "top\r\n\x1b[2;4r\x1b[4H" + colouredLines(6) + "\x1b[r\x1b[5H" + colouredLines(3)
            << QStringLiteral("top\nc7bbc au f4 +4 xxxx\nc9aab au f5 +5 xxxxx\n\nc0 au f0 +0\nc1eef au f1 +1 "
                              "x\nc3dde au f2 +2 xx\n");
        QTest::newRow("alternate screen")
            << 4 << 16
            << colouredLines(5) + "\x1b[?1049h\x1b[41m" + colouredLines(6) +
                   "\x1b[?1049lback \x1b[1mbold\x1b[m\r\n"
            << QStringLiteral("c0 au f0 +0\nc1eef au f1 +1 x\nc3dde au f2 +2 xx\nc5ccd au f3 +3 xxx\nc7bbc "
                              "au f4 +4 xxxx\nback bold\n");
        QTest::newRow("resize") << 4 << 20
                                << colouredLines(6) + resizeTo(3, 8) + colouredLines(3) + resizeTo(6, 14) +
                                       "\x1b[44mafter" + wide + "\x1b[m\r\n" + resizeTo(6, 30)
                                << QStringLiteral(
                                       "c0 au f0 +0\nc1eef au f1 +1 x\nc3dde au f2 +2 xx\nc5ccd au f3 +3 "
                                       "xxx\nc7bbc au\nc9aab au\nc0 au f0                       +0\nc1eef au "
                                       "                      f1 +1 x\nc3dde au\n f2 +2 x\nx\nafter\u4e2d\n");
    }
    void keepsItsContentsWhereverTheOutputIsCut() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QByteArray, output);
        QFETCH(QString, text);
        for (qsizetype piece = 0; piece <= 24; ++piece) {
            TerminalEmulator terminal(rows, columns);
            terminal.setScrollbackLimit(20);
            const QString difference = firstDifference(terminal, output, piece);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(difference)));
            const QString shown = screenText(terminal);
            QVERIFY2(shown == text, qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(shown)));
        }
    }

    // Random mixes of the pieces, with resizes between feeds.
    void showsWhatLibvtermsScreenShowsForRandomOutput() {
        const QList<QByteArray>& all = pieces();
        for (quint32 seed = 1; seed <= 1000; ++seed) {
            QRandomGenerator random(seed);
            const int rows = random.bounded(1, 12);
            const int columns = random.bounded(2, 30);
            QByteArray output;
            for (int piece = 0; piece < 200; ++piece) {
                if (random.bounded(25) == 0)
                    output += resizeTo(random.bounded(1, 14), random.bounded(2, 32));
                else
                    output += all[random.bounded(all.size())];
            }
            const QString difference = firstDifference(rows, columns, output, random.bounded(0, 8));
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("seed %1 %2").arg(seed).arg(difference)));
        }
    }
};

QTEST_GUILESS_MAIN(TestTerminalScreen)
#include "test_terminal_screen.moc"
