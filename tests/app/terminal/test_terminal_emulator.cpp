/*
 * Exercises TerminalEmulator along two paths: programs run on a real pty, whose output is parsed
 * and then announced through signals, and raw bytes handed straight to feed(), after which the
 * screen and the replies can be read at once. The pty tests that use spies or write hooks attach
 * them before the start, wait for a marker text, a file or finished(), and then compare the
 * screen, the status or the bytes the program stored. Many feed tests give the same bytes whole
 * and cut up, since the result may not depend on where a chunk ends. The tests share one temporary
 * folder and the children of one process, so several end by checking that no child is left.
 */
#include "app/terminal/terminal_emulator.h"
#include "kit/process/child_process.h"
#include "support/child_processes.h"
#include "support/isolation.h"
#include "support/terminal_screen.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>

using namespace corvask;
using testing::screenText;
using testing::waitForText;

namespace {

// The output fed whole and a byte at a time shows the same text.
void showsWholeAndPiecemeal(const QByteArray& output, const QString& shown) {
    // screenText() covers the scroll-back as well as the screen. With a limit of 0 the comparison
    // is against the three rows alone, and a row that scrolls off is gone from the text.
    TerminalEmulator whole(3, 10);
    whole.setScrollbackLimit(0);
    whole.feed(output);
    // A failing check returns from this helper alone, not from the test that called it, so the
    // callers keep the call as their last statement.
    QCOMPARE(screenText(whole).trimmed(), shown);
    TerminalEmulator piecemeal(3, 10);
    piecemeal.setScrollbackLimit(0);
    // One byte per call puts a chunk border inside each escape sequence and each UTF-8 character,
    // so the parser has to carry its state from one call to the next.
    for (char c : output)
        piecemeal.feed(QByteArrayView(&c, 1));
    QCOMPARE(screenText(piecemeal).trimmed(), shown);
}

// Runs the script with bash's startup files skipped, so that settings of the machine cannot add
// output or change the result. The caller may still alter the launch before starting it, as the
// tests for argv0, a program that does not exist and an interactive shell do.
PtyLaunch bash(const QString& script, const QString& directory = {}) {
    PtyLaunch launch;
    launch.program = QStringLiteral("/bin/bash");
    launch.arguments = {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"),
                        script};
    launch.environment = {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color")};
    launch.directory = directory;
    return launch;
}

// Tells whether a start on the pool ends in LaunchError; another exception passes through to the
// caller. The launch is taken by value so that the coroutine's frame owns it across the
// suspension, while the terminal is only referenced and has to outlive the task.
QCoro::Task<bool> refusedOnPool(TerminalEmulator& terminal, PtyLaunch launch) {
    try {
        auto started = terminal.startOnPool(launch);
        // A failure on the pool comes out where the task is awaited, so the co_await has to stand
        // inside the try as well as the call.
        co_await started;
    } catch (const LaunchError&) {
        co_return true;
    }
    co_return false;
}

// Takes the oldest recorded status out of the spy, so that a later isEmpty() shows whether
// anything more was reported. The spy is looked at before waiting because wait() answers only to a
// new signal and would miss one already recorded. On a timeout it returns -1000, which no exit
// status equals.
int finishedStatus(QSignalSpy& spy, int ms = 60000) {
    if (spy.isEmpty() && !spy.wait(ms)) return -1000;
    return spy.takeFirst().at(0).toInt();
}

} // namespace

// The temporary folder lives as long as the test object, so a file written for one data row is
// still there for the next one unless the test removes it or the script overwrites it.
class TerminalEmulatorTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // A file that cannot be opened reads as a text of its own, so that a failed comparison tells
    // it apart from an empty file.
    QByteArray readFile(const QString& name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Waits for a size rather than for the file, because the shell creates the target of a
    // redirection empty before the program writes to it. The waiting goes through qWait(), which
    // runs the event loop the terminal needs to go on with its work. A new QFileInfo is made each
    // time, as one object may cache the old size. A size of 0 is met at once, even with no file
    // there.
    bool waitForFile(const QString& name, qsizetype size, int ms = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (QFileInfo(folder.filePath(name)).size() < size && clock.elapsed() < ms)
            QTest::qWait(10);
        return QFileInfo(folder.filePath(name)).size() >= size;
    }

  private Q_SLOTS:
    void startsWithArgv0EnvironmentAndDirectory() {
        TerminalEmulator terminal(24, 120);
        QSignalSpy finished(&terminal, &TerminalEmulator::finished);
        PtyLaunch launch = bash(QStringLiteral("echo \"[$0|$GREETING|$(pwd)|$(tty)]\""), folder.path());
        // The leading dash makes bash a login shell, which would read the profile files if bash()
        // did not pass --noprofile.
        launch.argv0 = QStringLiteral("-bash");
        launch.environment << QStringLiteral("GREETING=hello there");
        terminal.start(launch);
        // The screen is read below with no further wait, so finished() has to come after the last
        // output has been parsed.
        QCOMPARE(finishedStatus(finished), 0);
        const QString text = screenText(terminal);
        // The text is matched only as far as the pts directory, because the number after it
        // differs from run to run. The folder's path is resolved first, since the working
        // directory the kernel reports has no symbolic links in it.
        QVERIFY2(
            text.contains(
                QStringLiteral("[-bash|hello there|%1|/dev/pts/").arg(QDir(folder.path()).canonicalPath())),
            qPrintable(text));
    }

    void reportsExitStatus_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::newRow("success") << "true" << 0;
        QTest::newRow("failure") << "exit 7" << 7;
        // The shell kills itself, so there is no exit code; the status is 128 plus the signal's
        // number, here 128 + 9 = 137, the way shells report it.
        QTest::newRow("killed") << "kill -KILL $$" << 128 + SIGKILL;
    }
    void reportsExitStatus() {
        QFETCH(QString, script);
        QFETCH(int, status);
        TerminalEmulator terminal;
        QSignalSpy finished(&terminal, &TerminalEmulator::finished);
        terminal.start(bash(script));
        QCOMPARE(finishedStatus(finished), status);
        QVERIFY(!terminal.isRunning());
    }

    // Both failures have to come out of start() itself as an exception, not later as the exit
    // status of a child. After them the terminal does not count as running and no child is left,
    // which also needs the earlier tests to have cleaned up theirs.
    void refusesWhatCannotRun() {
        TerminalEmulator terminal;
        PtyLaunch missing = bash(QStringLiteral("true"));
        missing.program = QStringLiteral("/nonexistent/shell");
        QVERIFY_THROWS_EXCEPTION(LaunchError, terminal.start(missing));
        PtyLaunch noDirectory = bash(QStringLiteral("true"), folder.filePath(QStringLiteral("absent")));
        QVERIFY_THROWS_EXCEPTION(LaunchError, terminal.start(noDirectory));
        QVERIFY(!terminal.isRunning());
        QVERIFY(testing::childProcesses().isEmpty());
    }

    // A start on the pool counts as running at once: keys typed meanwhile and a resize reach the program,
    // a terminate meanwhile stops it as soon as it is there, and a program that cannot run is refused.
    void startsOnThePool() {
        {
            TerminalEmulator terminal(24, 80);
            QSignalSpy finished(&terminal, &TerminalEmulator::finished);
            QByteArray received; // told on a failure: whether the output was lost before the screen or on it
            connect(&terminal, &TerminalEmulator::outputReceived, this,
                    [&](const QByteArray& chunk) { received += chunk; });
            // Announces a start that has not been asked for yet. From here on the terminal counts
            // as running, and what is written has to be kept until there is a program to read it.
            terminal.expectStart();
            QVERIFY(terminal.isRunning());
            // The return key sends "\r", which the pty's default settings turn into the newline
            // that ends the shell's read.
            terminal.write("typed ahead\r");
            auto started = terminal.startOnPool(bash(QStringLiteral("read l; echo \"[got:$l]\"; stty size")));
            // Comes after the start was handed to the pool and before it is waited for, so the
            // fork may still have been given 24 by 80. Either way stty has to print the new size,
            // rows first.
            terminal.resize(30, 100);
            QCoro::waitFor(started);
            QCOMPARE(finishedStatus(finished), 0);
            const QString text = screenText(terminal);
            QVERIFY2(text.contains(QStringLiteral("[got:typed ahead]")) &&
                         text.contains(QStringLiteral("30 100")),
                     qPrintable(text.trimmed() + QStringLiteral("\nreceived: ") +
                                QString::fromLatin1(received.toPercentEncoding(" []:"))));
        }
        {
            TerminalEmulator terminal;
            QSignalSpy finished(&terminal, &TerminalEmulator::finished);
            auto started = terminal.startOnPool(bash(QStringLiteral("sleep 600")));
            terminal.terminate();
            QCoro::waitFor(started);
            // Only an end by a signal gives 128 or more. Both a sleep that ran to its end (0) and
            // a wait that timed out (-1000) fail this check.
            QVERIFY(finishedStatus(finished) >= 128);
            QVERIFY(!terminal.isRunning());
        }
        {
            TerminalEmulator terminal;
            terminal.expectStart();
            terminal.terminate(); // before any fork: called off
            QVERIFY(!terminal.isRunning());
            PtyLaunch missing = bash(QStringLiteral("true"));
            missing.program = QStringLiteral("/nonexistent/shell");
            // The start called off just before may not colour this one: it has to be tried,
            // refused with LaunchError through the task, and leave the terminal not running.
            QVERIFY(QCoro::waitFor(refusedOnPool(terminal, missing)));
            QVERIFY(!terminal.isRunning());
        }
        {
            // Gone before its fork lands: the program is stopped and reaped, nothing reaches the old object.
            auto terminal = std::make_unique<TerminalEmulator>();
            // The task outlives the terminal here. The wait after the reset runs the event loop
            // for a while, so that the landing of the fork is handled while the object it was
            // started for no longer exists.
            auto started = terminal->startOnPool(bash(QStringLiteral("echo early; sleep 600")));
            terminal.reset();
            QTest::qWait(100);
        }
        // Stopping happens in the background and may take a grace period, so the children are
        // polled for instead of being checked once.
        QTRY_VERIFY_WITH_TIMEOUT(testing::childProcesses().isEmpty(), 60000);
    }

    void largeOutputArrivesWhole() {
        // 50 MB of numbered lines; the pty turns each "\n" into "\r\n".
        const QString path = folder.filePath(QStringLiteral("big.txt"));
        QByteArray expected;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray block;
            // Lines are added whole until the block reaches 1 MiB, so it ends just past that and
            // always after a newline. The run of 0 to 89 letters and the changing colour vary the
            // line lengths, so chunk borders fall at many different places in text and escapes.
            for (int i = 0; block.size() < (1 << 20); ++i)
                block += "line " + QByteArray::number(i) + " \x1b[3" + QByteArray::number(i % 8) +
                         "mcolour\x1b[0m " + QByteArray(i % 90, 'x') + '\n';
            for (int i = 0; i < 50; ++i)
                file.write(block);
            file.close();
        }
        QCryptographicHash sent(QCryptographicHash::Sha1);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            sent.addData(&file);
        }
        TerminalEmulator terminal;
        QSignalSpy finished(&terminal, &TerminalEmulator::finished);
        QCryptographicHash received(QCryptographicHash::Sha1);
        qint64 count = 0;
        bool pendingCr = false;
        // Undoes the pty's "\r\n" although a pair may be split between two chunks. A "\r" at the
        // end of a chunk is held back: after "a\r" then "\nb" it is dropped and the sum is "a\nb",
        // while before any other byte it is put back in front. An empty chunk gets the "\r"
        // prepended and holds it again. None can be lost at the very end, because the file ends in
        // a newline.
        connect(&terminal, &TerminalEmulator::outputReceived, this, [&](const QByteArray& chunk) {
            QByteArray plain = chunk;
            if (pendingCr && !plain.startsWith('\n')) plain.prepend('\r');
            pendingCr = plain.endsWith('\r');
            if (pendingCr) plain.chop(1);
            plain.replace("\r\n", "\n");
            count += plain.size();
            received.addData(plain);
        });
        terminal.start(bash(QStringLiteral("stty -echo; cat big.txt"), folder.path()));
        QCOMPARE(finishedStatus(finished, 300000), 0);
        // The length is compared before the hash, since a count that differs says how much was
        // lost or doubled and a hash does not.
        QCOMPARE(count, QFileInfo(path).size());
        QCOMPARE(received.result(), sent.result());
        // The output has far more lines than are kept, so the scroll-back has to be exactly full,
        // neither short nor past its limit.
        QVERIFY(terminal.scrollbackLines() == terminal.scrollbackLimit());
    }

    // A flood of lines through a real pty leaves exactly its last lines, in order and whole: as many as the
    // scroll-back keeps, then the screen, the cursor on the row after the last.
    void aFloodOfLinesLeavesItsLastLinesInOrder_data() {
        QTest::addColumn<QString>("script"); // prints lines 1 to 100000
        QTest::addColumn<QString>("tail");   // what follows each line's number on it
        // These 84 characters after a number make lines of 85 to 90, so on 80 columns each line
        // takes two rows.
        const QString words = QStringLiteral(" and words enough to run past the edge of the screen onto "
                                             "the next row of it, and on");
        QTest::newRow("numbers") << QStringLiteral("seq 1 100000") << QString();
        QTest::newRow("numbers in colour")
            << QStringLiteral("awk 'BEGIN { for (i = 1; i <= 100000; i++) printf \"\\033[3%dm%d\\033[m\\n\", "
                              "i % 8, i }'")
            << QString();
        QTest::newRow("lines that wrap")
            << QStringLiteral("awk 'BEGIN { for (i = 1; i <= 100000; i++) print i \"%1\" }'").arg(words)
            << words;
    }
    void aFloodOfLinesLeavesItsLastLinesInOrder() {
        QFETCH(QString, script);
        QFETCH(QString, tail);
        TerminalEmulator terminal(24, 80);
        QSignalSpy finished(&terminal, &TerminalEmulator::finished);
        terminal.start(bash(script));
        QCOMPARE(finishedStatus(finished, 300000), 0);
        // The rows the last lines fill, newest last, each with whether it runs on into the next.
        std::vector<std::pair<QString, bool>> rows{{QString(), false}};
        // The text compared holds the scroll-back and the screen. The list starts with one empty
        // row, the one the cursor stands on after the last newline, and that row counts towards
        // the total.
        const int kept = terminal.scrollbackLimit() + terminal.rows();
        for (int line = 100000; line >= 1 && int(rows.size()) < kept; --line) {
            const QString text = QString::number(line) + tail;
            // Cuts a line into rows of 80 from its end. For 90 characters the start is 89 / 80 *
            // 80 = 80, giving a row of 10 that does not run on, then 0, giving a full row that
            // does. A line of exactly 80 gives 79 / 80 * 80 = 0, so no empty row follows it. Once
            // enough rows are gathered the loop stops, even inside a line, whose beginning has
            // then been dropped from the scroll-back.
            for (qsizetype start = (text.size() - 1) / 80 * 80; start >= 0 && int(rows.size()) < kept;
                 start -= 80)
                rows.emplace_back(text.mid(start, 80), start + 80 < text.size());
        }
        std::reverse(rows.begin(), rows.end());
        QString expected;
        // A row that runs on is joined to the next without a newline, because screenText() shows a
        // wrapped line as one. The newline added after the cursor's empty row is one too many and
        // is chopped off below.
        for (const auto& [text, runsOn] : rows)
            expected += text + (runsOn ? QString() : QStringLiteral("\n"));
        expected.chop(1);
        QCOMPARE(terminal.scrollbackLines(), terminal.scrollbackLimit());
        const QString shown = screenText(terminal);
        // The texts run to thousands of rows, so a failure shows 80 characters of each, starting
        // up to 40 before the first difference. The form of std::mismatch with both ends also
        // copes with one text being shorter.
        if (shown != expected) {
            const qsizetype at =
                std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end()).first -
                shown.begin();
            const qsizetype from = std::max<qsizetype>(0, at - 40);
            QFAIL(qPrintable(QStringLiteral("shows \"%1\" where \"%2\" was due")
                                 .arg(shown.mid(from, 80), expected.mid(from, 80))));
        }
        QCOMPARE(terminal.cursor(), (TerminalPosition{terminal.lineCount() - 1, 0}));
    }

    // The output is parsed off the main thread: a busy main thread still finds it on the screen, and only
    // its own event loop announces it (title included) and writes the replies back.
    void parsesOutputWhileTheMainThreadIsBusy_data() {
        QTest::addColumn<bool>("onPool");
        QTest::newRow("started here") << false;
        QTest::newRow("started on the pool") << true;
    }
    void parsesOutputWhileTheMainThreadIsBusy() {
        QFETCH(bool, onPool);
        TerminalEmulator terminal;
        QSignalSpy changed(&terminal, &TerminalEmulator::screenChanged);
        QSignalSpy titles(&terminal, &TerminalEmulator::titleChanged);
        // The script waits on read until it is told to go, so nothing of the flood comes before
        // the spies are cleared. Canonical mode and echo are turned off before the cursor is asked
        // for, because the answer ends in "R" with no newline and may not show up on the screen by
        // itself. The answer "ESC[24;1R" is read up to the "R" and cut after its "[", which leaves
        // "24;1".
        const PtyLaunch launch =
            bash(QStringLiteral("read go; seq 1 3000; printf '\\e]2;busy\\a'; echo parsed; "
                                "stty -icanon -echo; printf '\\e[6n'; "
                                "IFS= read -rs -d R answer; echo answered ${answer#*[}"));
        if (onPool) {
            auto started = terminal.startOnPool(launch);
            QCoro::waitFor(started);
        } else {
            terminal.start(launch);
        }
        // Forgets what the start itself announced, so that the counts below speak only of the
        // output after "go".
        changed.clear();
        terminal.write("go\r");
        QElapsedTimer clock;
        clock.start();
        // Sleeps with msleep() and not with qWait(), since qWait() would run the event loop and
        // deliver the very signals that have to be absent here.
        while (!screenText(terminal).contains(QStringLiteral("parsed")) && clock.elapsed() < 30000)
            QThread::msleep(5);
        QVERIFY(screenText(terminal).contains(QStringLiteral("2999\n3000\nparsed")));
        // The title can already be read although titleChanged() has not been emitted: the state is
        // ahead of its announcement until the event loop runs.
        QCOMPARE(terminal.title(), QStringLiteral("busy"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(titles.count(), 0);
        // waitForText() lets the event loop run. Only now does the cursor report go back to the
        // program, which prints it, and the held announcements come out, with the title announced
        // once.
        QVERIFY(waitForText(terminal, QStringLiteral("answered 24;1")));
        QVERIFY(changed.count() > 0);
        QCOMPARE(titles.count(), 1);
    }

    void dropsRepliesAProgramNeverReads() {
        TerminalEmulator terminal;
        qsizetype sent = 0;
        terminal.setWriteHook([&](const QByteArray& bytes) { sent += bytes.size(); });
        // Raw mode without echo keeps the pty from sending the replies back as output, and the
        // program that replaces the shell never reads, so the replies pile up.
        terminal.start(bash(QStringLiteral("stty raw -echo; echo ready; exec sleep 600")));
        QVERIFY(waitForText(terminal, QStringLiteral("ready")));
        // Over 8 MB of cursor reports asked for; a terminal keeps what fits its buffer and drops the rest.
        const QByteArray queries = QByteArray("\x1b[6n").repeated(1 << 16);
        for (int i = 0; i < 32; ++i)
            terminal.feed(queries);
        // 32 rounds of 65,536 queries ask for about two million reports of at least 6 bytes, over
        // 12 MB. Less than 2 MiB may go out, yet something has to, or the hook was never reached.
        QVERIFY2(sent > 0 && sent < (2 << 20), qPrintable(QString::number(sent)));
        terminal.feed("\r\nalive");
        QVERIFY(screenText(terminal).contains(QStringLiteral("alive")));
    }

    void followsTitleChanges() {
        TerminalEmulator terminal;
        QSignalSpy titles(&terminal, &TerminalEmulator::titleChanged);
        QSignalSpy finished(&terminal, &TerminalEmulator::finished);
        // The pause keeps the two titles apart, so that each is announced on its own. The first
        // ends with BEL and the second with ESC and a backslash, and both endings have to work.
        terminal.start(
            bash(QStringLiteral("printf '\\e]0;first\\a'; sleep 0.1; printf '\\e]2;second title\\e\\\\'")));
        QCOMPARE(finishedStatus(finished), 0);
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("first"));
        QCOMPARE(titles.at(1).at(0).toString(), QStringLiteral("second title"));
        QCOMPARE(terminal.title(), QStringLiteral("second title"));
        // A title split between reads, anywhere, arrives whole.
        terminal.feed("\x1b]2;sp");
        // This chunk ends between the ESC and the backslash of the terminator. The next one
        // completes "split", prints "after" and opens another title, whose "bel" may not be taken
        // as the title until the BEL arrives.
        terminal.feed("lit\x1b");
        terminal.feed("\\after\x1b]0;bel");
        QCOMPARE(terminal.title(), QStringLiteral("split"));
        terminal.feed("l\a");
        QCOMPARE(terminal.title(), QStringLiteral("bell"));
        // The program printed nothing but titles, so the fed text starts in the first cell.
        QVERIFY(terminal.text({0, 0}, {0, 20}).startsWith(QStringLiteral("after")));
    }

    void resizeReachesTheProgram() {
        TerminalEmulator terminal(24, 80);
        // Bash runs a trap only once the command in the foreground has ended, hence the short
        // sleeps. "ready" is printed after the trap is set, and the test waits for it, because a
        // SIGWINCH before that would be ignored by default.
        terminal.start(
            bash(QStringLiteral("trap 'echo \"winch $(stty size)\"' WINCH; echo \"ready $(stty size)\"; "
                                "while :; do sleep 0.05; done")));
        QVERIFY(waitForText(terminal, QStringLiteral("ready 24 80")));
        terminal.resize(30, 100);
        QVERIFY2(waitForText(terminal, QStringLiteral("winch 30 100")), qPrintable(screenText(terminal)));
    }

    void pastesInsideMarkersOnlyWhenAsked_data() {
        QTest::addColumn<bool>("bracketed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("bracketed") << true << "echo hi\n" << QByteArray("\x1b[200~echo hi\n\x1b[201~");
        QTest::newRow("plain") << false << "echo hi\n" << QByteArray("echo hi\n");
        // A pasted closing marker would end the paste early and let the rest pass for typing. ESC,
        // 0x03 and DEL are taken out, so the marker is left as the harmless text "[201~", while
        // the tab and the return stay.
        QTest::newRow("closing marker stripped")
            << true << "a\x1b[201~b\x03\x7f\tc\r" << QByteArray("\x1b[200~a[201~b\tc\r\x1b[201~");
        // U+009B is the one-character form of ESC and "[", so it is removed even from a plain
        // paste. The literal is split because the "1" would otherwise be read as another digit of
        // the hex escape.
        QTest::newRow("C1 removed") << false
                                    << QString::fromUtf8("x\xc2\x9b"
                                                         "1y")
                                    << QByteArray("x1y");
    }
    void pastesInsideMarkersOnlyWhenAsked() {
        QFETCH(bool, bracketed);
        QFETCH(QString, pasted);
        QFETCH(QByteArray, received);
        TerminalEmulator terminal;
        QList<QByteArray> chunks;
        terminal.setWriteHook([&](const QByteArray& chunk) { chunks << chunk; });
        const QString mode = bracketed ? QStringLiteral("printf '\\e[?2004h'; ") : QString();
        // The row before left its file in the shared folder. If it were still there, the wait for
        // its size could end before this row's program had written anything.
        QFile::remove(folder.filePath(QStringLiteral("paste.bin")));
        // Raw mode hands over control bytes and returns unchanged. The paste mode is set before
        // "ready" is printed, so once that text is on the screen the mode has been parsed too.
        // head stops after the expected number of bytes and would not notice more of them; the
        // comparison of the chunks sent covers that.
        terminal.start(bash(QStringLiteral("stty raw -echo; %1echo ready; head -c %2 > paste.bin; sleep 5")
                                .arg(mode)
                                .arg(received.size()),
                            folder.path()));
        QVERIFY(waitForText(terminal, QStringLiteral("ready")));
        QCOMPARE(terminal.bracketedPasteEnabled(), bracketed);
        terminal.paste(pasted);
        QCOMPARE(chunks, QList<QByteArray>{received}); // one chunk through the hook
        QVERIFY(waitForFile(QStringLiteral("paste.bin"), received.size()));
        QCOMPARE(readFile(QStringLiteral("paste.bin")), received);
    }

    void answersColourSchemeQueriesAndReports() {
        TerminalEmulator terminal;
        QList<QByteArray> chunks;
        terminal.setWriteHook([&](const QByteArray& chunk) { chunks << chunk; });
        terminal.setDarkScheme(false); // nobody asked yet: nothing is sent
        QVERIFY(chunks.isEmpty());
        // Each report is 9 bytes, which is what the two head commands wait for: 2 after the
        // semicolon stands for light and 1 for dark. The query is answered before reports are
        // turned on, and the unasked report comes only after the program has enabled them.
        terminal.start(
            bash(QStringLiteral("stty raw -echo; printf '\\e[?996n'; head -c 9 > query.bin; "
                                "printf '\\e[?2031h'; echo enabled; head -c 9 > change.bin; sleep 5"),
                 folder.path()));
        QVERIFY(waitForFile(QStringLiteral("query.bin"), 9));
        QCOMPARE(readFile(QStringLiteral("query.bin")), QByteArray("\x1b[?997;2n"));
        QVERIFY(waitForText(terminal, QStringLiteral("enabled")));
        QVERIFY(terminal.schemeReportsEnabled());
        terminal.setDarkScheme(true);
        QVERIFY(waitForFile(QStringLiteral("change.bin"), 9));
        QCOMPARE(readFile(QStringLiteral("change.bin")), QByteArray("\x1b[?997;1n"));
        terminal.setDarkScheme(true); // unchanged: no second report
        QCOMPARE(chunks.count(QByteArray("\x1b[?997;1n")), 1);
        terminal.feed("\x1b[?2031l");
        QVERIFY(!terminal.schemeReportsEnabled());
    }

    // Every colour query, ended by BEL or by ST, whole or split over two feeds.
    void answersColourQueries_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<qsizetype>("splitAt");
        QTest::addColumn<QByteArray>("answer");
        // Bodies without the introducer and the terminator, which are added below. One query may
        // ask for several colours, and each gets an answer string of its own, in the order asked.
        const struct {
            const char* name;
            QByteArray body;
            QList<QByteArray> answers; // each ended as the query was
        } queries[] = {
            {"foreground", "10;?", {"10;rgb:1010/2020/3030"}},
            {"background", "11;?", {"11;rgb:f0f0/e0e0/d0d0"}},
            {"cursor", "12;?", {"12;rgb:abab/cdcd/efef"}},
            {"dynamic colours in a row", "10;?;?", {"10;rgb:1010/2020/3030", "11;rgb:f0f0/e0e0/d0d0"}},
            {"palette",
             "4;1;?;196;?;255;?",
             {"4;1;rgb:0101/0202/0303", "4;196;rgb:ffff/0000/0000", "4;255;rgb:eeee/eeee/eeee"}},
        };
        const QByteArray terminators[] = {"\a", "\x1b\\"};
        for (const auto& query : queries) {
            for (const QByteArray& terminator : terminators) {
                const QByteArray output = "\x1b]" + query.body + terminator;
                QByteArray answer;
                for (const QByteArray& each : query.answers)
                    answer += "\x1b]" + each + terminator;
                const QByteArray end = terminator == "\a" ? "BEL" : "ST";
                QTest::addRow("%s, %s, whole", query.name, end.constData())
                    << output << output.size() << answer;
                // Four bytes are ESC, "]" and two of the body: "10" is cut off from ";?", and the
                // palette query is cut right after "4;".
                QTest::addRow("%s, %s, split in the body", query.name, end.constData())
                    << output << qsizetype(4) << answer;
                // For BEL this leaves just the BEL for the second feed. For the two-byte ending it
                // cuts between the ESC and the backslash.
                QTest::addRow("%s, %s, split before its end", query.name, end.constData())
                    << output << output.size() - 1 << answer;
            }
        }
    }
    void answersColourQueries() {
        QFETCH(QByteArray, output);
        QFETCH(qsizetype, splitAt);
        QFETCH(QByteArray, answer);
        TerminalEmulator terminal;
        // Each byte of a colour is answered written twice, so 0x102030 comes back as
        // 1010/2020/3030. Palette entries 196 and 255 are not set here, so their answers come from
        // the default palette.
        TerminalColorQuery::Colors colors;
        colors.foreground = 0x102030;
        colors.background = 0xf0e0d0;
        colors.cursor = 0xabcdef;
        colors.ansi[1] = 0x010203;
        terminal.setColors(colors);
        QByteArray sent;
        terminal.setWriteHook([&](const QByteArray& chunk) { sent += chunk; });
        terminal.feed("text " + output.left(splitAt));
        if (splitAt < output.size()) {
            // A query still open may not be answered, since its ending is not known yet and the
            // answer has to end the same way.
            QCOMPARE(sent, QByteArray());
            terminal.feed(output.mid(splitAt));
        }
        QCOMPARE(sent, answer);
        QCOMPARE(screenText(terminal).trimmed(), QStringLiteral("text"));
    }

    void leavesOtherStringsUnanswered_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("a colour set") << QByteArray("\x1b]11;#ffffff\a");
        // One question among the items is not enough: a string that also sets a colour is left
        // unanswered as a whole.
        QTest::newRow("set and asked at once") << QByteArray("\x1b]10;?;#000000\a");
        // Each further question moves on to the next colour, so the second one here asks for
        // number 13, which is not among those answered.
        QTest::newRow("past the cursor") << QByteArray("\x1b]12;?;?\a");
        QTest::newRow("another dynamic colour") << QByteArray("\x1b]17;?\a");
        QTest::newRow("no such index") << QByteArray("\x1b]4;256;?\a");
        QTest::newRow("index without a question") << QByteArray("\x1b]4;1\a");
        QTest::newRow("longer than any query") << "\x1b]4;1;?" + QByteArray(40, ';') + "\a";
        QTest::newRow("cancelled") << QByteArray("\x1b]11;?\x18");
        QTest::newRow("a device control string") << QByteArray("\x1bP11;?\x1b\\");
    }
    void leavesOtherStringsUnanswered() {
        QFETCH(QByteArray, output);
        TerminalEmulator terminal;
        QByteArray sent;
        terminal.setWriteHook([&](const QByteArray& chunk) { sent += chunk; });
        // The plain query after each row shows that the parser is ready again, and the exact
        // comparison shows that the string before it drew no answer. The colour in the answer is
        // the default background, so the row that sets a background has not changed it either.
        terminal.feed(output + "\x1b]11;?\a"); // the next query is still answered, with its own end
        QCOMPARE(sent, QByteArray("\x1b]11;rgb:1e1e/1e1e/1e1e\a"));
    }

    // A program on a pty reads the answer before that of the device-attributes request it sent after it,
    // and after a change of look the answer has the new colours.
    void aProgramReadsTheColoursShown() {
        TerminalEmulator terminal;
        const QByteArray dark = "\x1b]11;rgb:1e1e/1e1e/1e1e\a";
        const QByteArray light = "\x1b]10;rgb:2020/2020/2020\x1b\\";
        // The 7 added to the first count is the length of the answer to the device-attributes
        // request, ESC[?1;2c. Both answers land in one file, so their order can be checked. The
        // head that reads a single byte then holds back the second query until the test has
        // changed the colours.
        terminal.start(
            bash(QStringLiteral("stty raw -echo; printf '\\e]11;?\\a\\e[c'; head -c %1 > first.bin; "
                                "head -c 1 > /dev/null; printf '\\e]10;?\\e\\\\'; "
                                "head -c %2 > second.bin; sleep 5")
                     .arg(dark.size() + 7)
                     .arg(light.size()),
                 folder.path()));
        QVERIFY(waitForFile(QStringLiteral("first.bin"), dark.size() + 7));
        QCOMPARE(readFile(QStringLiteral("first.bin")), dark + "\x1b[?1;2c");
        TerminalColorQuery::Colors colors;
        colors.foreground = 0x202020;
        colors.background = 0xfafafa;
        terminal.setColors(colors);
        // Lets the script go on to its second query; written any earlier, the query could be
        // answered with the old colours.
        terminal.write("x");
        QVERIFY(waitForFile(QStringLiteral("second.bin"), light.size()));
        QCOMPARE(readFile(QStringLiteral("second.bin")), light);
    }

    // A program that asks 300,000 times and never reads gets answers up to the terminal's buffer,
    // not without bound; each answer goes whole or not at all.
    void aFloodOfQueriesNeverReadIsAnsweredOnlyUpToABound() {
        TerminalEmulator terminal;
        qsizetype answered = 0;
        terminal.setWriteHook([&](const QByteArray& chunk) {
            // One answer is 24 bytes long, so a chunk that is a multiple of 24 and begins with a
            // complete answer holds no part of one.
            QVERIFY(chunk.size() % 24 == 0 && chunk.startsWith("\x1b]11;rgb:1e1e/1e1e/1e1e\a"));
            answered += chunk.size();
        });
        // printf repeats its format for each argument, and %.0s prints none of the argument, so
        // this sends the query 300,000 times. At 24 bytes each, the answers would come to 7.2 MB.
        terminal.start(bash(QStringLiteral("stty raw -echo; printf '\\e]11;?\\a%.0s' {1..300000}; "
                                           "echo; echo flooded; sleep 30")));
        QVERIFY2(waitForText(terminal, QStringLiteral("flooded"), 120000), qPrintable(screenText(terminal)));
        // The screen can show the text before the event loop has written any answer back, so the
        // first one is waited for.
        QTRY_VERIFY(answered > 0);
        QVERIFY2(answered < 3 * (1 << 20), qPrintable(QString::number(answered))); // of 7 MB of answers
    }

    void stopsAnInteractiveShellThatIgnoresSignals_data() {
        QTest::addColumn<QString>("traps");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("atLeastMs");
        // An interactive bash survives TERM but still ends on HUP, so it goes without waiting for
        // the kill and the status is 128 + 1 = 129.
        QTest::newRow("ignores TERM") << "trap '' TERM" << 128 + SIGHUP << 0;
        // Killed only once the grace period is over.
        QTest::newRow("ignores TERM and HUP") << "trap '' TERM HUP" << 128 + SIGKILL << 1500;
    }
    void stopsAnInteractiveShellThatIgnoresSignals() {
        QFETCH(QString, traps);
        QFETCH(int, status);
        QFETCH(int, atLeastMs);
        TerminalEmulator terminal;
        QSignalSpy finished(&terminal, &TerminalEmulator::finished);
        // The arguments bash() sets up are replaced, because an interactive shell has to take its
        // commands from the terminal and not from -c.
        PtyLaunch launch = bash({});
        launch.arguments = {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-i")};
        terminal.start(launch);
        const pid_t pid = terminal.processId();
        // The typed line is echoed with the sum as written; only its execution prints "TRAPS2".
        // Waiting for that text therefore proves that the traps are in place before the terminal
        // is told to stop.
        terminal.write((traps + QStringLiteral("; echo TRAPS$((1+1))\r")).toUtf8());
        QVERIFY(waitForText(terminal, QStringLiteral("TRAPS2")));
        QElapsedTimer clock;
        clock.start();
        terminal.terminate();
        QCOMPARE(finishedStatus(finished), status);
        QVERIFY(clock.elapsed() >= atLeastMs);
        // Signal 0 only asks whether the process exists. It still succeeds for a zombie, so a
        // failure means that the child has been reaped as well.
        QCOMPARE(::kill(pid, 0), -1); // gone and reaped
    }

    void leavesNoChildrenBehind() {
        {
            TerminalEmulator terminal;
            QSignalSpy finished(&terminal, &TerminalEmulator::finished);
            // Even rounds stop the program and take its status out of the spy; odd rounds leave it
            // running for the next start to replace. The last round, 99, is odd, so one child may
            // still be alive after the loop.
            for (int i = 0; i < 100; ++i) {
                terminal.start(bash(QStringLiteral("sleep 100")));
                if (i % 2 == 0) {
                    terminal.terminate();
                    QVERIFY(finishedStatus(finished) > 0);
                }
                // Odd rounds are restarted by the next start without a stop.
            }
            QTRY_VERIFY_WITH_TIMEOUT(testing::childProcesses().size() <= 1, 60000);
            QVERIFY(finished.isEmpty()); // the replaced processes never report
        }
        // Destroying a terminal with a live child stops and reaps it.
        QTRY_COMPARE_WITH_TIMEOUT(testing::childProcesses(), QStringList(), 60000);
    }

    // Destroying a terminal stops its program by escalation and reaps it, with everything it started.
    void destroyingTheTerminalEndsItsProgram_data() {
        QTest::addColumn<QString>("traps");
        QTest::newRow("polite") << "";
        QTest::newRow("ignores TERM") << "trap '' TERM; ";
        QTest::newRow("ignores TERM and HUP") << "trap '' TERM HUP; ";
    }
    void destroyingTheTerminalEndsItsProgram() {
        QFETCH(QString, traps);
        auto terminal = std::make_unique<TerminalEmulator>();
        terminal->start(bash(traps + QStringLiteral("echo ready; while :; do sleep 1; done")));
        QVERIFY(waitForText(*terminal, QStringLiteral("ready")));
        // Taken while the terminal still exists. The number also names the process group the
        // program leads, which the negative pid further down asks about.
        const pid_t pid = terminal->processId();
        QVERIFY(terminal->isRunning());
        terminal.reset(); // returns at once; the child is reaped on a pool
        // Checks errno too, since kill() can also fail because the signal is not permitted, which
        // would mean a process with that number still exists.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) == -1 && errno == ESRCH,
                                 60000); // neither running nor a zombie
        // What it started went with it (reaped by whoever adopted it).
        QTRY_VERIFY_WITH_TIMEOUT(::kill(-pid, 0) == -1, 60000);
        QCOMPARE(testing::childProcesses(), QStringList());
    }

    void restartIgnoresTheOldProcessEnd() {
        TerminalEmulator terminal;
        QSignalSpy finished(&terminal, &TerminalEmulator::finished);
        // Replaced at once by the next start. If its end were still reported, 3 would come first
        // after 0.2 seconds; the status taken has to be 4, and the wait after it leaves time for a
        // late report.
        terminal.start(bash(QStringLiteral("sleep 0.2; exit 3")));
        terminal.start(bash(QStringLiteral("sleep 0.6; exit 4")));
        QCOMPARE(finishedStatus(finished), 4);
        QTest::qWait(300);
        QVERIFY(finished.isEmpty());

        // A replaced process that floods and ignores the polite signals is still killed and reaped.
        terminal.start(bash(QStringLiteral("trap '' HUP TERM; yes")));
        // Gives the shell time to set its traps and begin flooding, so that the replacement meets
        // a program that does not end on its own.
        QTest::qWait(100);
        terminal.start(bash(QStringLiteral("exit 5")));
        QCOMPARE(finishedStatus(finished), 5);
        QTRY_VERIFY_WITH_TIMEOUT(testing::childProcesses().isEmpty(), 60000);
        QVERIFY(finished.isEmpty());
    }

    void joinsSoftWrappedLinesInSelections() {
        TerminalEmulator terminal(4, 5);
        // "abcdefghij" wraps twice; "xy" follows a real line break; "12345" fills a row and then breaks.
        terminal.feed("abcdefghijk\r\nxy\r\n12345\r\nend");
        // Eleven letters on five columns take rows 0 to 2, "xy" row 3, "12345" row 4 and "end" row
        // 5. Six lines on a screen of four leave two in the scroll-back. Row 4 is full but not
        // wrapped, because a line break follows it.
        QCOMPARE(terminal.scrollbackLines(), 2);
        QVERIFY(terminal.isWrapped(0));
        QVERIFY(terminal.isWrapped(1));
        QVERIFY(!terminal.isWrapped(2));
        QVERIFY(!terminal.isWrapped(4));
        QCOMPARE(terminal.text({0, 0}, {5, 3}), QStringLiteral("abcdefghijk\nxy\n12345\nend"));
        // The end column is exclusive: from column 2 of "fghij" comes "hij", and column 1 as the
        // end on the next row adds just the "k". The wrap between them adds no newline.
        QCOMPARE(terminal.text({1, 2}, {2, 1}), QStringLiteral("hijk"));
        // Wide characters take two cells and one character.
        terminal.feed("\r\n\xe4\xb8\xad\xe6\x96\x87!");
        QCOMPARE(terminal.text({terminal.lineCount() - 1, 0}, {terminal.lineCount() - 1, 5}),
                 QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87!"));
        // A wrap at the bottom row, in two chunks, scrolls the screen as it goes.
        terminal.feed("\r\nvwxyz");
        terminal.feed("12\r\n");
        // The last line is the empty one the cursor went to, the one above it holds "12", and the
        // one above that "vwxyz". The full row counted as wrapped only once the "1" of the second
        // chunk arrived.
        const int row = terminal.lineCount() - 3;
        QVERIFY(terminal.isWrapped(row));
        QVERIFY(!terminal.isWrapped(row + 1));
        QCOMPARE(terminal.text({row, 0}, {row + 2, 0}), QStringLiteral("vwxyz12\n"));
    }

    // A cell keeps what the program set on it, on the screen, in the scroll-back and back on the screen.
    void cellsKeepTheirLook() {
        TerminalEmulator terminal(3, 20);
        // Each letter first resets the pen and then sets one thing, so cell 0 to cell 10 differ
        // from a plain cell in a single way each. The dot after them is plain, and the wide
        // character takes cells 12 and 13. The second line is set to double width and holds a
        // letter with two combining marks.
        terminal.feed("\x1b[1mB\x1b[0;4mU\x1b[0;3mI\x1b[0;5mK\x1b[0;7mR\x1b[0;9mS\x1b[0;11mF\x1b[0;31mr"
                      "\x1b[0;38;5;200mx\x1b[0;38;2;1;2;3mt\x1b[0;44mb\x1b[m.\xe4\xb8\xad\r\n"
                      "\x1b#6e\xcc\x81\xcc\xa3");
        using Kind = TerminalColor::Kind;
        std::vector<TerminalCell> cells;
        // libvterm keeps a line's double width with the line, not its cells: it is gone once the line
        // comes back from the scroll-back.
        const auto check = [&](int line, bool doubleWidth) {
            // The line below is read first into the same vector, so its marks would show up in the
            // "B" if reading a line did not overwrite all the characters of a cell.
            terminal.lineCells(line + 1, cells); // leaves three characters in the cell
            QCOMPARE(cells[0].chars, (std::array<char32_t, 6>{U'e', 0x301, 0x323}));
            QCOMPARE(bool(cells[0].attributes.doubleWidthLine), doubleWidth);
            terminal.lineCells(line, cells);
            QCOMPARE(cells[0].chars, (std::array<char32_t, 6>{U'B'}));
            QVERIFY(cells[0].attributes.bold);
            QCOMPARE(cells[1].attributes.underline, 1u);
            QVERIFY(cells[2].attributes.italic);
            QVERIFY(cells[3].attributes.blink);
            QVERIFY(cells[4].attributes.reverse);
            QVERIFY(cells[5].attributes.strike);
            QCOMPARE(cells[6].attributes.font, 1u);
            QCOMPARE(cells[7].foreground, (TerminalColor{Kind::indexed, 1, 0, 0}));
            QCOMPARE(cells[8].foreground, (TerminalColor{Kind::indexed, 200, 0, 0}));
            QCOMPARE(cells[9].foreground, (TerminalColor{Kind::rgb, 1, 2, 3}));
            QCOMPARE(cells[10].background, (TerminalColor{Kind::indexed, 4, 0, 0}));
            QCOMPARE(cells[10].foreground, TerminalColor{});
            QCOMPARE(cells[11].attributes, TerminalCell::Attributes{});
            QCOMPARE(cells[12].width, 2);
            QCOMPARE(cells[12].chars[0], char32_t(0x4e2d));
            QCOMPARE(cells[13].chars[0], TerminalCell::wideContinuation);
            QCOMPARE(cells[14], TerminalCell{});
        };
        check(0, true);
        terminal.feed("\r\n\r\n\r\n");
        QCOMPARE(terminal.scrollbackLines(), 2);
        check(0, true);
        // Two more rows pull both lines back out of the scroll-back, so the same line numbers are
        // now read from the screen.
        terminal.resize(5, 20);
        QCOMPARE(terminal.scrollbackLines(), 0);
        check(0, false);
    }

    void findsThroughScrollback() {
        TerminalEmulator terminal(5, 20);
        for (int i = 0; i < 50; ++i)
            terminal.feed("row " + QByteArray::number(i) + (i % 10 == 3 ? " Needle" : "") + "\r\n");
        QVERIFY(terminal.scrollbackLines() > 40);
        const TerminalPosition end{terminal.lineCount() - 1, 0};
        QList<int> backward;
        std::optional<TerminalPosition> at = end;
        for (int i = 0; i < 6; ++i) {
            at = terminal.find(QStringLiteral("needle"), *at, true);
            QVERIFY(at);
            backward << at->line;
        }
        QCOMPARE(backward, (QList<int>{43, 33, 23, 13, 3, 43})); // wraps round to the newest
        QCOMPARE(terminal.find(QStringLiteral("needle"), {3, 6}, false)->line, 13);
        QCOMPARE(terminal.find(QStringLiteral("Needle"), {3, 0}, false, Qt::CaseSensitive)->column, 6);
        QVERIFY(!terminal.find(QStringLiteral("absent"), end, false));
        terminal.clearScrollback();
        QVERIFY(!terminal.find(QStringLiteral("needle"), {0, 0},
                               false)); // the matches were all in the scroll-back
    }
    void survivesHostileOutput_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("wide character in one column") << 1 << QByteArray("x\xe4\xb8\xad\r\n\xe4\xb8\xad");
        QTest::newRow("wide character in no column") << 0
                                                     << QByteArray("\xe4\xb8\xad"
                                                                   "e\xcc\x81\xe4\xb8\xad");
        // The first number is too large for 64 bits and the others for 32. They go to the cursor
        // position, the scroll region, and the commands that insert characters and lines, repeat,
        // and scroll up and down.
        QTest::newRow("huge parameters")
            << 10
            << QByteArray("\x1b[99999999999999999999;99999999999H\x1b[1;99999999999r\x1b[999999999999@"
                          "\x1b[99999999999L\x1b[99999999999b\x1b[99999999999S\x1b[99999999999T");
        QTest::newRow("endless parameter list")
            << 10 << QByteArray("\x1b[") + QByteArray("1;").repeated(100000) + "m";
        QTest::newRow("many sub-parameters")
            << 10 << QByteArray("\x1b[38:2") + QByteArray(":1").repeated(40) + "mx";
        QTest::newRow("many leaders") << 10 << QByteArray("\x1b[") + QByteArray(100, '?') + "25h";
        QTest::newRow("many intermediates")
            << 10 << QByteArray("\x1b[1") + QByteArray(100, ' ') + "q\x1b" + QByteArray(100, '(') + "B";
        // Found by fuzzing: libvterm copied past the string with a control after its ESC.
        QTest::newRow("control inside a string's end")
            << 10 << QByteArray("\x1b]0;x\x1b\x11\\\x1bPx\x1b\x7f\\");
        QTest::newRow("alignment test, then a smaller screen") << 5 << QByteArray("\x1b[20;1H\x1b#8");
        QTest::newRow("control inside a device control's end") << 10 << QByteArray("\x1bP\x1b\x11\\");
        QTest::newRow("long string parameter")
            << 10 << QByteArray("\x1bP") + QByteArray("1;").repeated(1000) + "q\x1b\\";
        QTest::newRow("endless string") << 10 << QByteArray("\x1b]0;") + QByteArray(300000, 'x') + "\a";
        // Found by fuzzing: libvterm ignores a DEL amid the parameters and goes on counting them.
        QTest::newRow("parameters past a DEL")
            << 10 << QByteArrayLiteral("\x1b[:::::::::\x7f::::2\x00::6\x00:::2\x00::6\x00\x05::\x00::&x");
        // Found by fuzzing: libvterm passes over a byte above ASCII after ESC, and takes '[' after an
        // escape's intermediates for a control sequence all the same.
        QTest::newRow("parameters after ESC and a byte above ASCII")
            << 10 << QByteArray("\x1b\xaf[1;2;3;435;6;7;8;9;10;11;12;13;14;;15;12;13;14;;135$$18\x9b");
        QTest::newRow("parameters after an escape's intermediates")
            << 10 << QByteArray("\x1bX\x1b((\x0e[1;435;6;7;8;9;10;11;12;13;14;;15;12;13;14;;1;2;3;4;5;6;7;m");
    }
    void survivesHostileOutput() {
        QFETCH(int, columns);
        QFETCH(QByteArray, output);
        TerminalEmulator terminal(3, 10);
        terminal.setScrollbackLimit(2);
        terminal.feed("before\r\n");
        // The output then runs on a screen of the row's width, down to no columns at all, and the
        // resize back to 10 has to cope with whatever state that left.
        terminal.resize(3, columns);
        terminal.feed(output.first(output.size() / 2)); // split anywhere
        terminal.feed(output.sliced(output.size() / 2));
        terminal.resize(3, 10);
        // The first ESC cuts off any sequence or string the output left open. The two escapes
        // after it change the size of the current line, and the text that follows still has to
        // print.
        terminal.feed("\x1b#6\x1b#3\x1b[m\r\nalive\r\n");
        QVERIFY2(screenText(terminal).contains(QStringLiteral("alive")), qPrintable(screenText(terminal)));
    }

    // Found by fuzzing: libvterm kept a scroll region's top past the rows of a smaller screen.
    void aScrollRegionSurvivesASmallerScreen() {
        TerminalEmulator terminal(35, 55);
        // Sets a scroll region that begins at row 4. The resize to a single row then leaves that
        // beginning below the screen.
        terminal.feed("\x1b\x1b\x1b\x1b[4r");
        terminal.resize(1, 2);
        // After some broken text, scrolls up, scrolls down and moves the cursor up a line, each of
        // which works with the region's borders.
        terminal.feed("\xfd\xee"
                      "8\xe4\r\nx\r\ny\x1b[S\x1b[T\x1bM");
        terminal.resize(10, 20);
        terminal.feed("\x1b[5;1Halive\r\n\r\n\r\n\r\n\r\n\r\n");
        QVERIFY2(screenText(terminal).contains(QStringLiteral("alive")), qPrintable(screenText(terminal)));
    }

    // Found by fuzzing: a resize that pushes text into the scroll-back, or pulls it back, left libvterm
    // writing through null cells.
    void survivesAResizeOfWhatIsShown_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("shown");
        // The cursor was moved above the top; an erase there crashed.
        QTest::newRow("text below the cursor, then erase in line")
            << QByteArray("a\r\nb\r\nc\r\nd\x1b[1;3H") << 1 << 10 << QByteArray("\x1b[Kx")
            << QStringLiteral("a\nb\nc\nd x");
        QTest::newRow("text below the cursor, then erase characters")
            << QByteArray("a\r\nb\r\nc\r\nd\x1b[H") << 2 << 10 << QByteArray("\x1b[5Xx")
            << QStringLiteral("a\nb\nx\nd");
        // A wide character at the last column of a line pulled back from the scroll-back has no right half.
        QTest::newRow("wide character cut by the narrower screen")
            << QByteArray("12345678\xe4\xb8\xad\r\n\r\n\r\n\r\nx") << 5 << 9 << QByteArray("y")
            << QStringLiteral("12345678\n\n\n\nxy");
        // Found by comparing screens: the cursor restored to a row the smaller screen lacks, where an
        // insert wrote through null cells.
        QTest::newRow("cursor restored below a shorter screen") << QByteArray("a\r\nb\r\nc\x1b"
                                                                              "7\x1b[4h")
                                                                << 1 << 10
                                                                << QByteArray("\x1b"
                                                                              "8x")
                                                                << QStringLiteral("a\nb\ncx");
        // Seven digits and a character of two cells make nine, exactly the new width. In the
        // earlier row eight digits put it on columns 9 and 10, of which only 9 is left, so there
        // it is dropped whole.
        QTest::newRow("wide character that still fits")
            << QByteArray("1234567\xe4\xb8\xad\r\n\r\n\r\n\r\nx") << 5 << 9 << QByteArray("y")
            << QStringLiteral("1234567\u4e2d\n\n\n\nxy");
    }
    void survivesAResizeOfWhatIsShown() {
        QFETCH(QByteArray, before);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QByteArray, after);
        QFETCH(QString, shown);
        TerminalEmulator terminal(4, 10);
        terminal.setScrollbackLimit(10);
        terminal.feed(before);
        terminal.resize(rows, columns);
        terminal.feed(after);
        // Compared without trimming, because the number of blank rows after a resize is part of
        // what is tested.
        QCOMPARE(screenText(terminal), shown);
    }

    // libvterm 0.1.4 crashes or hangs on some repeats (CSI Ps b); they must show what printing the
    // last character again would, fed whole or a byte at a time.
    void repeatsTheLastCharacterAsPrintedText_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");
        QTest::newRow("count") << QByteArray("ab\x1b[3b") << QStringLiteral("abbbb");
        QTest::newRow("zero and none mean one") << QByteArray("a\x1b[0b\x1b[b") << QStringLiteral("aaa");
        QTest::newRow("only the first parameter counts") << QByteArray("a\x1b[2;9b") << QStringLiteral("aaa");
        QTest::newRow("wraps at the right edge")
            << QByteArray("x\x1b[12b") << QStringLiteral("xxxxxxxxxxxxx");
        QTest::newRow("wide character moved to the right edge")
            << QByteArray("\xe4\xb8\xad\x1b[1;10H\x1b[b") << QStringLiteral("\u4e2d\n\u4e2d");
        // "x" and four wide characters fill nine cells. The fifth does not fit in the one that is
        // left and goes to the next row, and as the last cell stays blank the text shows a line
        // break there.
        QTest::newRow("wide character up to the right edge")
            << QByteArray("x\xe4\xb8\xad\x1b[4b") << QStringLiteral("x\u4e2d\u4e2d\u4e2d\u4e2d\n\u4e2d");
        // With wrapping off, the three repeats stay at the last two columns and overwrite each
        // other, so one character is seen there.
        QTest::newRow("wide character, no wrapping")
            << QByteArray("\x1b[?7l\xe4\xb8\xad\x1b[1;9H\x1b[3b") << QStringLiteral("\u4e2d      \u4e2d");
        QTest::newRow("nothing printed before") << QByteArray("\x1b[5bx") << QStringLiteral("x");
        QTest::newRow("unfinished character before") << QByteArray("\xe4\xb8\x1b[5bx") << QStringLiteral("x");
        QTest::newRow("forgotten on reset") << QByteArray("a\x1b"
                                                          "c\x1b[5bx")
                                            << QStringLiteral("x");
        // The return is carried out at once, in the midst of the sequence: the cursor goes back to
        // the first column, and the two repeats start on top of the first "a".
        QTest::newRow("control inside the sequence") << QByteArray("a\x1b[2\rb") << QStringLiteral("aa");
        QTest::newRow("other sequences ending in b")
            << QByteArray("a\x1b[?5b\x1b[5 b") << QStringLiteral("a");
        // The ESC ends the open title string, and what follows is read as a normal repeat: one
        // letter printed and five repeated make six. The BEL after it no longer ends anything.
        QTest::newRow("after a string it cut short")
            << QByteArray("a\x1b]0;\x1b[5b\x07") << QStringLiteral("aaaaaa");
        // Found by fuzzing: libvterm passes over these bytes and still reads a repeat.
        QTest::newRow("bytes above ASCII in the escape")
            << QByteArray("a\x1b\xff\x98[2b") << QStringLiteral("aaa");
        QTest::newRow("NUL and DEL in the sequence") << QByteArrayLiteral("a\x1b\x00[\x7f"
                                                                          "2\x00"
                                                                          "b")
                                                     << QStringLiteral("aaa");
        QTest::newRow("string cut by the sequence")
            << QByteArray("a\x1bP$q\xf2\x1b[2b") << QStringLiteral("aaa");
        QTest::newRow("spoilt by a byte above ASCII") << QByteArray("a\x1b[2\xff"
                                                                    "b")
                                                      << QStringLiteral("ab");
        // Found by fuzzing: the character that spoilt it was settled away before libvterm saw it.
        QTest::newRow("spoilt by a character a control cuts short") << QByteArray("a\x1b[2\xc3\x08"
                                                                                  "b")
                                                                    << QStringLiteral("b");
        QTest::newRow("spoilt amid its intermediates") << QByteArray("a\x1b[2 \xf4\r\n"
                                                                     "b")
                                                       << QStringLiteral("a\nb");
        // The count is cut down to the 30 cells of the screen. With the first "x" that makes 31,
        // which fill three rows and one cell; the top row scrolls off, and 31 - 10 = 21 are left.
        QTest::newRow("bounded by the screen")
            << QByteArray("x\x1b[99999999999999b")
            << QStringLiteral("xxxxxxxxxxxxxxxxxxxxx"); // one line scrolled off
    }
    void repeatsTheLastCharacterAsPrintedText() {
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        showsWholeAndPiecemeal(output, shown);
    }

    // Found by fuzzing: libvterm took a C1 control written in UTF-8 for text of width -1 and moved the
    // cursor left, past the first column. It prints nothing, however the output is split.
    void dropsC1ControlsWrittenAsText_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");
        QTest::newRow("then insert") << QByteArray("\x1b[4h\xc2\x9bx") << QStringLiteral("x");
        QTest::newRow("then erase") << QByteArray("\xc2\x9b\x1b[Kx") << QStringLiteral("x");
        QTest::newRow("amid text") << QByteArray("a\xc2\x80"
                                                 "b\xc2\x9f"
                                                 "c")
                                   << QStringLiteral("abc");
        // The byte 0xc2 also begins printable characters from U+00A0 on, so the decision to drop
        // has to wait for the second byte.
        QTest::newRow("other characters of the same lead byte")
            << QByteArray("\xc2\xa9\xc2\xa0x") << QStringLiteral("\u00a9\u00a0x");
        // A dropped control does not count as the last character printed, so the repeat still
        // applies to the "a".
        QTest::newRow("never repeated") << QByteArray("a\xc2\x9b\x1b[2b") << QStringLiteral("aaa");
        // Found by fuzzing: the bytes around a dropped control, or around a DEL that libvterm passes over,
        // joined into another one.
        QTest::newRow("DEL between its bytes")
            << QByteArray("\xc2\x7f\x9b\x1b[Kx") << QStringLiteral("\ufffdx");
        // The first lead is cut short by the control that starts with the second one. Once that
        // control is dropped, the first lead and the stray 0x9d stand next to each other and would
        // form a new control; instead each shows as a replacement.
        QTest::newRow("cutting a lead short before a stray byte")
            << QByteArrayLiteral("\xc2\xc2\x89\x9d\x1b[\x00\x00Jx\x06") << QStringLiteral("\ufffd\ufffdx");
        QTest::newRow("cutting a character short before its last byte")
            << QByteArray("\xe4\xb8\xc2\x89\xad\x1b[Kx") << QStringLiteral("\ufffd\ufffdx");
    }
    void dropsC1ControlsWrittenAsText() {
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        showsWholeAndPiecemeal(output, shown);
    }

    // Bytes that are no UTF-8 show as replacement characters, one for each byte that leads none, fed in
    // the chunks given, whole or a byte at a time. Found by fuzzing: libvterm decodes the obsolete leads
    // of five and six bytes, and printed memory it never wrote after a character that one write left
    // unfinished, cut short by what the next write began with.
    void showsBytesThatAreNoUtf8AsReplacements_data() {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QString>("shown");
        const QString replacements = QString(8, QChar(0xfffd));
        QTest::newRow("five-byte lead")
            << QByteArrayList{"\xf8\x88\x80\x80\x80x"} << replacements.first(5) + 'x';
        QTest::newRow("six-byte lead, and bytes that lead nothing")
            << QByteArrayList{"\xfc\x84\x80", "\x80\x80\x80\xfe\xffx"} << replacements + 'x';
        // The first 0xe4 shows as soon as the second one cuts it short. The second waits for the
        // next chunk, where the "+" cuts it short in turn, and the "f" does the same to 0xc3.
        QTest::newRow("lead cut short by the lead after it, which waits for its end")
            << QByteArrayList{"\xe4\xe4", "+\xc3"
                                          "f"}
            << QStringLiteral("\ufffd\ufffd+\ufffdf");
        // A lead cut short by an escape leaves nothing on the screen, unlike one cut short by a
        // printable character: the first 0xc3 vanishes before the title string, while the second
        // shows before the "f".
        QTest::newRow("lead cut short by a string that waits for its end")
            << QByteArrayList{"\xc3\x1b]0;t", "\x07+\xc3"
                                              "f"}
            << QStringLiteral("+\ufffdf");
        QTest::newRow("lead cut short by a DEL") << QByteArrayList{"\xe0\xff\xc0", "\xc2\x7f]\xc2\\", "\x9b"}
                                                 << QStringLiteral("\ufffd\ufffd\ufffd]\ufffd\\\ufffd");
    }
    void showsBytesThatAreNoUtf8AsReplacements() {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, shown);
        TerminalEmulator terminal(3, 10);
        for (const QByteArray& chunk : chunks)
            terminal.feed(chunk);
        QCOMPARE(screenText(terminal).trimmed(), shown);
        // The borders between the chunks may not matter, so the joined bytes have to give the same
        // text.
        showsWholeAndPiecemeal(chunks.join(), shown);
    }

    // libvterm 0.1.4 reads past its memory answering a status request (DCS $ q) it does not know.
    void answersOnlyStatusRequestsItKnows_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("graphic rendition")
            << QByteArray("\x1b[1m\x1bP$qm\x1b\\") << QByteArray("\x1bP1$r1m\x1b\\");
        // The second sequence takes the bold off and puts bright colour 91 in the place of 31, so
        // the reply lists what holds at the end and not the codes as they came.
        QTest::newRow("graphic rendition of colour codes the terminal carries out itself")
            << QByteArray("\x1b[1;31;4;48;5;100;3m\x1b[22;91m\x1bP$qm\x1b\\")
            << QByteArray("\x1bP1$r3;4;91;48:5:100m\x1b\\");
        // The reply ends with ESC and a backslash even though the request ended with BEL, unlike
        // the colour answers, which copy the ending of the query.
        QTest::newRow("cursor style, ended by BEL")
            << QByteArray("\x1bP$q q\x07") << QByteArray("\x1bP1$r1 q\x1b\\");
        QTest::newRow("unknown") << QByteArray("\x1bP$qzz\x1b\\") << QByteArray();
        QTest::newRow("unknown with a space") << QByteArray("\x1bP$q r\x1b\\") << QByteArray();
        QTest::newRow("too long") << QByteArray("\x1bP$qmmmmm\x1b\\") << QByteArray();
        QTest::newRow("cancelled") << QByteArray("\x1bP$qm\x18") << QByteArray();
    }
    void answersOnlyStatusRequestsItKnows() {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, reply);
        // The first cut gives the whole output and then an empty chunk, the second splits it in
        // the middle.
        for (const qsizetype cut : {output.size(), output.size() / 2}) {
            TerminalEmulator terminal(3, 10);
            QByteArray sent;
            terminal.setWriteHook([&](const QByteArray& bytes) { sent += bytes; });
            terminal.feed(output.first(cut));
            terminal.feed(output.sliced(cut));
            QCOMPARE(sent, reply);
            // The text has to begin in the first cell, which shows that no byte of the request was
            // printed.
            terminal.feed("shown");
            QVERIFY2(screenText(terminal).startsWith(QStringLiteral("shown")),
                     qPrintable(screenText(terminal)));
        }
    }

    // A number of any length, in every place one is read, fed whole or a byte at a time: one larger than
    // nine nines reads as nine nines, so the text after it lands where it would then, and nothing answers
    // it. Under the sanitizers an overflow anywhere ends the test.
    void readsNumbersOfAnyLength_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("shown");
        const QByteArray nines = QByteArray(10000, '9');
        const QString ab = QStringLiteral("ab");
        QTest::newRow("pen code") << QByteArray("a\x1b[99999999999mb") << ab;
        QTest::newRow("pen code of 2^31") << QByteArray("a\x1b[2147483648mb") << ab;
        QTest::newRow("pen code of ten thousand digits") << "a\x1b[" + nines + "mb" << ab;
        QTest::newRow("pen code with leading zeros") << QByteArray("a\x1b[0000000000000000000000001mb") << ab;
        QTest::newRow("palette colour") << QByteArray("a\x1b[38;5;4294967297mb") << ab;
        QTest::newRow("channel of a colour") << QByteArray("a\x1b[48;2;1;99999999999;3mb") << ab;
        QTest::newRow("sub-parameter") << QByteArray("a\x1b[38:5:99999999999mb") << ab;
        QTest::newRow("last of sixteen parameters")
            << "a\x1b[" + QByteArray("1;").repeated(15) + nines + "mb" << ab;
        // The move stops at column 40: with the "a" in column 1, 38 blanks lie between it and the
        // "b" on the last column. The larger counts in the next rows have to land in the same
        // place.
        QTest::newRow("largest count read")
            << QByteArray("a\x1b[999999999Cb") << "a" + QString(38, u' ') + "b";
        QTest::newRow("count") << QByteArray("a\x1b[9999999999Cb") << "a" + QString(38, u' ') + "b";
        // This is 2^32 + 1. Cut to 32 bits it would mean column 1, and the "b" would overwrite the
        // "a".
        QTest::newRow("position") << QByteArray("a\x1b[1;4294967297Hb") << "a" + QString(38, u' ') + "b";
        QTest::newRow("scroll region, which brings the cursor home")
            << QByteArray("a\x1b[1;99999999999rb") << QStringLiteral("b");
        QTest::newRow("window size") << QByteArray("a\x1b[8;99999999999;99999999999tb") << ab;
        QTest::newRow("cursor shape") << QByteArray("a\x1b[4294967298 qb") << ab;
        // Its low bits are 4: read as insert mode, "x" would push "b" on.
        QTest::newRow("mode") << QByteArray("ab\x1b[D\x1b[4294967300hx") << QStringLiteral("ax");
        // The BEL amid the digits is carried out by itself and may not split the number or start
        // it anew.
        QTest::newRow("mode with a control amid its digits")
            << QByteArray("ab\x1b[D\x1b[42949\a67300hx") << QStringLiteral("ax");
        // The value counts, not the number of digits: this is mode 4, so insertion is really on
        // and the "x" pushes the "b" to the right.
        QTest::newRow("mode with leading zeros")
            << QByteArray("ab\x1b[D\x1b[0000000000000000000004hx") << QStringLiteral("axb");
        QTest::newRow("private mode") << "a\x1b[?" + nines + "hb" << ab;
        // This is 2^32 + 2031. Cut to 32 bits it would turn on the colour scheme reports, which
        // the test checks are still off.
        QTest::newRow("colour scheme reports") << QByteArray("a\x1b[?4294969327hb") << ab;
        // This is 2^32 + 996, which cut to 32 bits would be the colour scheme query and would draw
        // an answer.
        QTest::newRow("colour scheme query") << QByteArray("a\x1b[?4294968292nb") << ab;
        QTest::newRow("palette colour asked for") << QByteArray("a\x1b]4;4294967297;?\ab") << ab;
        // This is 2^32 + 10, which cut to 32 bits would ask for the foreground colour.
        QTest::newRow("dynamic colour asked for") << QByteArray("a\x1b]4294967306;?\ab") << ab;
        QTest::newRow("device control") << QByteArray("a\x1bP99999999999$qm\x1b\\b") << ab;
        // libvterm takes a leader after a parameter for the end of the sequence: what follows is text.
        QTest::newRow("leader after a parameter") << "\x1b[1?" + QByteArray(18, ';') << QString(18, u';');
    }
    void readsNumbersOfAnyLength() {
        QFETCH(QByteArray, output);
        QFETCH(QString, shown);
        for (const bool whole : {true, false}) {
            TerminalEmulator terminal(3, 40);
            terminal.setScrollbackLimit(0);
            QByteArray sent;
            terminal.setWriteHook([&](const QByteArray& chunk) { sent += chunk; });
            if (whole) {
                terminal.feed(output);
            } else {
                for (const char c : output)
                    terminal.feed(QByteArrayView(&c, 1));
            }
            QCOMPARE(screenText(terminal).trimmed(), shown);
            // None of the rows may draw a reply, including those that look like a query once their
            // number is cut short.
            QCOMPARE(sent, QByteArray());
            QVERIFY(!terminal.schemeReportsEnabled());
        }
    }

    // A colour's selector with nothing after it keeps the colour, whatever earlier sequences (ours to
    // libvterm among them) left behind; a 38 or 48 that is a colour's value is left as it is.
    void keepsTheColourOfASelectorWithoutPalette_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<TerminalColor>("foreground");
        QTest::addColumn<TerminalColor>("background");
        using Kind = TerminalColor::Kind;
        const TerminalColor none;
        const TerminalColor red{Kind::indexed, 1, 0, 0};
        QTest::newRow("after a pen set by the terminal")
            << QByteArray("\x1b[31ma\x1b[Hb\x1b[48mx") << red << none;
        QTest::newRow("after a pen with a background")
            << QByteArray("\x1b[32;41m\x1b[48mx") << TerminalColor{Kind::indexed, 2, 0, 0} << red;
        // The first sequence leaves 5, 2 and 0 as its fifth to seventh parameters. The 38 stands
        // fourth in the next one, so if what lies behind it were still read, it would select
        // palette colour 2.
        QTest::newRow("after a longer sequence, in a sequence with a colour")
            << QByteArray("\x1b[0;0;0;0;5;2;0m\x1b[48;5;1;38mx") << none << red;
        // The first sequence leaves 5 and 3 as its fourth and fifth parameters, and the 48 stands
        // third in the later one. Read together they would set background 3, so it has to stay at
        // the default.
        QTest::newRow("after a sub-parameter") << QByteArray("\x1b[38;2;1;5;3ma\x1b[Hb\x1b[4:1;48mx")
                                               << TerminalColor{Kind::rgb, 1, 5, 3} << none;
        QTest::newRow("with a control amid its digits")
            << QByteArray("\x1b[31ma\x1b[Hb\x1b[4\a8mx") << red << none;
        QTest::newRow("48 as a colour's index")
            << QByteArray("\x1b[38;5;48mx") << TerminalColor{Kind::indexed, 48, 0, 0} << none;
        QTest::newRow("48 as a colour's channel")
            << QByteArray("\x1b[48;2;1;2;38mx") << none << TerminalColor{Kind::rgb, 1, 2, 38};
    }
    void keepsTheColourOfASelectorWithoutPalette() {
        QFETCH(QByteArray, output);
        QFETCH(TerminalColor, foreground);
        QFETCH(TerminalColor, background);
        for (const bool whole : {true, false}) {
            TerminalEmulator terminal(3, 10);
            if (whole) {
                terminal.feed(output);
            } else {
                for (const char c : output)
                    terminal.feed(QByteArrayView(&c, 1));
            }
            std::vector<TerminalCell> cells;
            terminal.lineCells(0, cells);
            // The rows print a different number of characters before the "x", so its cell is found
            // by content and not by column.
            const auto x =
                std::ranges::find_if(cells, [](const TerminalCell& cell) { return cell.chars[0] == U'x'; });
            QVERIFY(x != cells.end());
            QCOMPARE(x->foreground, foreground);
            QCOMPARE(x->background, background);
        }
    }

    void showsTextAfterACancelledString_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("cancelled") << QByteArray("\x1b]0;t\x18shown\r\n");
        QTest::newRow("substituted") << QByteArray("\x1b]0;t\x1ashown\r\n");
        // Here no byte cancels the string; the ESC of the next sequence ends it, and that sequence
        // is still carried out before the text is printed.
        QTest::newRow("cut by another sequence") << QByteArray("\x1b]0;t\x1b[1mshown\r\n");
        QTest::newRow("device control cancelled") << QByteArray("\x1bPq\x18shown\r\n");
    }
    void showsTextAfterACancelledString() {
        QFETCH(QByteArray, output);
        TerminalEmulator terminal(3, 10);
        terminal.feed(output);
        QVERIFY2(screenText(terminal).contains(QStringLiteral("shown")), qPrintable(screenText(terminal)));
        terminal.feed("\x1b]2;title\a"); // the next string is read as usual
        QCOMPARE(terminal.title(), QStringLiteral("title"));
    }
};

CORVASK_TEST_MAIN(TerminalEmulatorTest)
#include "test_terminal_emulator.moc"
