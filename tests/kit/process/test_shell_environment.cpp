/*
 * Checks how the environment of a login shell is read back, and how file names are quoted for a
 * shell. ShellEnvironment::parse is tested on a fixed string, then ShellEnvironment::capture on
 * small fake shells that print a marker followed by NUL-separated NAME=value entries. When nothing
 * usable comes back, the expected result is the base table or this process's own environment.
 * ShellPath::quoted is compared with a table and then passed through a real bash.
 */
#include "kit/git/shell_path.h"
#include "kit/process/child_process.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace corvask;

class ShellEnvironmentTest : public QObject {
    Q_OBJECT

    QTemporaryDir scripts;

    // The fakes share one temporary folder for the life of the test object, so their names must
    // stay distinct.
    QString fakeShell(const char* name, const QByteArray& body) {
        return testing::writeScript(scripts.path(), QString::fromUtf8(name), "#!/bin/sh\n" + body);
    }

  private Q_SLOTS:
    void parseTable() {
        const Environment base{{QStringLiteral("PATH"), QStringLiteral("/usr/bin")},
                               {QStringLiteral("HOME"), QStringLiteral("/home/u")},
                               {QStringLiteral("PWD"), QStringLiteral("/base")}};
        const QString marker = QString::fromUtf8(ShellEnvironment::marker);
        // The call to arg binds to the last literal alone and turns each %1 into a NUL, the
        // separator that env -0 writes. Entries are split on NUL and not on line ends, which is
        // why MULTI keeps its line break.
        const QString output =
            QStringLiteral("hello") + marker +
            QStringLiteral("PATH=/a:/b%1EDITOR=vi%1PWD=/tmp%1SHLVL=2%1_=/usr/bin/env%1A=b=c%1"
                           "noequals%1B=%1MULTI=one\ntwo%1%1")
                .arg(QChar(0));
        const Environment result = ShellEnvironment::parse(output, marker, base);
        QCOMPARE(result.value(QStringLiteral("PATH")), QStringLiteral("/a:/b"));
        QCOMPARE(result.value(QStringLiteral("EDITOR")), QStringLiteral("vi"));
        QCOMPARE(result.value(QStringLiteral("HOME")), QStringLiteral("/home/u"));
        // PWD, SHLVL and _ describe the shell that ran, not the user's settings: the printed /tmp
        // must not replace the base value, and the other two must not appear.
        QCOMPARE(result.value(QStringLiteral("PWD")), QStringLiteral("/base"));
        QVERIFY(!result.contains(QStringLiteral("SHLVL")));
        QVERIFY(!result.contains(QStringLiteral("_")));
        // Only the first equals sign separates name from value, so A=b=c gives A the value b=c.
        QCOMPARE(result.value(QStringLiteral("A")), QStringLiteral("b=c"));
        QVERIFY(result.contains(QStringLiteral("B")) && result.value(QStringLiteral("B")).isEmpty());
        QCOMPARE(result.value(QStringLiteral("MULTI")), QStringLiteral("one\ntwo"));
        QVERIFY(!result.contains(QStringLiteral("noequals")));
        QCOMPARE(ShellEnvironment::parse(QStringLiteral("no marker here"), marker, base), base);
        QCOMPARE(ShellEnvironment::parse(QString(), marker, base), base);
    }

    void captureFromFakeShells() {
        // The fake gets the real arguments; it prints start-up noise, the marker and env -0 output.
        const QString normal = fakeShell("normal", "[ \"$1 $2 $3\" = '-l -i -c' ] || exit 9\n"
                                                   "echo noise\neval \"$4\"\n");
        qputenv("CORVASK_CAPTURE_PROBE", "seen");
        const Environment captured = ShellEnvironment::capture(normal, 5000);
        QCOMPARE(captured.value(QStringLiteral("CORVASK_CAPTURE_PROBE")), QStringLiteral("seen"));
        qunsetenv("CORVASK_CAPTURE_PROBE");

        // This fake ignores its arguments and prints the marker itself, so the text must match
        // ShellEnvironment::marker. FROM_SHELL can then come only from the parsed output.
        const QString added = fakeShell("added", "printf '__CORVASK_ENV__FROM_SHELL=yes\\0'\n");
        QCOMPARE(ShellEnvironment::capture(added, 5000).value(QStringLiteral("FROM_SHELL")),
                 QStringLiteral("yes"));

        const Environment own = ProcessEnvironment::current();
        // Without the marker an entry is treated as noise, even if it is well formed.
        const QString silent = fakeShell("silent", "printf 'FROM_SHELL=yes\\0'\n");
        QCOMPARE(ShellEnvironment::capture(silent, 5000), own);
        QCOMPARE(ShellEnvironment::capture(scripts.path() + QStringLiteral("/missing"), 5000), own);
    }

    void captureGivesUpAtTheLimit() {
        const Environment own = ProcessEnvironment::current();
        // The entry X=1 is complete, but exec turns the shell itself into the sleeper, so the
        // limit passes and the output read so far must be dropped.
        const QString hangs = fakeShell("hangs", "printf '__CORVASK_ENV__X=1\\0'\nexec sleep 60\n");
        const QString holder = fakeShell("holder", "printf '__CORVASK_ENV__X=1\\0'\n(sleep 60) &\nexit 0\n");
        // Ignoring TERM means that a polite request to end is not enough to stop this one.
        const QString trapsTerm = fakeShell("traps", "trap '' TERM\nwhile :; do sleep 1; done\n");
        for (const QString& shell : {hangs, trapsTerm}) {
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(ShellEnvironment::capture(shell, 500), own);
            // The bound leaves room beyond the 500 ms limit for ending the shell, yet stays far
            // below the 60 seconds that the sleeper would take.
            QVERIFY2(timer.elapsed() < 4000, qPrintable(shell));
        }
        // A shell that has ended has said everything, though a job it started still holds its output.
        Environment held = own;
        held.insert(QStringLiteral("X"), QStringLiteral("1"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ShellEnvironment::capture(holder, 500), held);
        QVERIFY(timer.elapsed() < 4000);
    }

    void shellFallsBack() {
        const QByteArray saved = qgetenv("SHELL");
        qputenv("SHELL", "/usr/bin/fish");
        QCOMPARE(ShellEnvironment::shell(), QStringLiteral("/usr/bin/fish"));
        // An empty SHELL counts as no answer; the test asks for some other path without fixing
        // which.
        qputenv("SHELL", "");
        QVERIFY(!ShellEnvironment::shell().isEmpty());
        qputenv("SHELL", saved);
    }

    void quotedTable() {
        // Outside the $'…' form each special character gets its own backslash, and a tab is
        // treated like a space there. Letters such as é and the characters %, = and the comma stay
        // bare, and an empty name stays empty.
        const QList<QPair<QString, QString>> cases{
            {QStringLiteral("My Project/a(1).txt"), QStringLiteral("My\\ Project/a\\(1\\).txt")},
            {QStringLiteral("it's"), QStringLiteral("it\\'s")},
            {QStringLiteral("a\tb"), QStringLiteral("a\\\tb")},
            {QString(), QString()},
            {QStringLiteral("café %=,"), QStringLiteral("café\\ %=,")},
            {QStringLiteral("$HOME&*[]{}<>|;?!#~^`\"\\"),
             QStringLiteral("\\$HOME\\&\\*\\[\\]\\{\\}\\<\\>\\|\\;\\?\\!\\#\\~\\^\\`\\\"\\\\")},
            // A control character makes the name one $'…' word: no line break reaches the shell.
            {QStringLiteral("a\nb's"), QStringLiteral("$'a\\nb\\'s'")},
            {QStringLiteral("x\x1b[201~"), QStringLiteral("$'x\\u001b[201~'")},
        };
        for (const auto& [text, expected] : cases)
            QCOMPARE(ShellPath::quoted(text), expected);
    }

    void quotedNamesSurviveARealShell() {
        for (const QString& name :
             {QStringLiteral("a b(1)'$x`"), QStringLiteral("line\nbreak'\\"), QStringLiteral("tab\there")}) {
            ChildProcessRequest request;
            // The $'…' form is bash syntax that a plain sh need not know.
            request.program = QStringLiteral("/bin/bash");
            request.arguments = {QStringLiteral("-c"),
                                 QStringLiteral("printf %s ") + ShellPath::quoted(name)};
            // With %s and no line feed the output is the name itself. A badly quoted name would
            // show: an unquoted `a b` arrives as two words, and printf would print `ab`.
            QCOMPARE(QString::fromUtf8(ChildProcess::run(request).standardOutput), name);
        }
    }
};

CORVASK_TEST_MAIN(ShellEnvironmentTest)
#include "test_shell_environment.moc"
