/*
 * Runs ExternalEditor against real processes: shell scripts named like the editors' commands stand
 * first on a fixed PATH and write what they received to a file. The default app is replaced by a
 * function that notes the URLs, and failed commands are noted through the fallback callback. A
 * test installs a script, calls openAndWait(), and then compares the file and the two lists. All
 * three are shared by the whole class, so init() empties them before every test and every data
 * row.
 */
#include "app/platform/external_editor.h"
#include "app/platform/workspace.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The two arguments of the fallback callback, kept so a test can check them after the process has
// ended.
struct FallbackCall {
    QString command;
    bool notFound;
};

} // namespace

class ExternalEditorTest : public QObject {
    Q_OBJECT

    QTemporaryDir tools;
    // What would have gone to the default app, in order, collected by the opener set in
    // initTestCase().
    QList<QUrl> opened;
    QList<FallbackCall> fallbacks;

    // Lies beside the bin folder, not in it, so init() has to remove it separately.
    QString recorded() const { return tools.filePath(QStringLiteral("argv")); }

    // A fake editor command that records its arguments one per line and exits with `status`.
    void tool(const QString& name, int status) {
        // Inside the script, "$@" keeps each argument whole and printf '%s\n' prints it as it is,
        // so spaces, quotes and dollars survive. An argument with a line break would read as two.
        writeScript(tools.filePath(QStringLiteral("bin")), name,
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + recorded().toUtf8() +
                        "'\nexit " + QByteArray::number(status) + "\n");
    }

    QStringList recordedArguments() const {
        QFile file(recorded());
        // No file means that no command ran. The empty list then differs from any expected
        // arguments.
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The final line break leaves an empty piece: "--goto\n/r/a.c:9\n" splits into three, and
        // the third is dropped.
        lines.removeLast();
        return lines;
    }

    // Opens the file in the editor and waits until its command has ended and any fallback has run.
    void openAndWait(ExternalEditor editor, const QString& path, std::optional<int> line) {
        // The pointer turns null once the process object is deleted. If open() starts no process
        // and returns null, the wait below ends at once.
        QPointer<QProcess> process = editor.open(QUrl::fromLocalFile(path), line, ShellEnvironment::current(),
                                                 [this](const QString& command, bool notFound) {
                                                     fallbacks << FallbackCall{command, notFound};
                                                 });
        QTRY_VERIFY_WITH_TIMEOUT(process.isNull(), 20000);
        // Runs what is still queued, so the lists are complete when the test reads them.
        QCoreApplication::processEvents();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tools.isValid());
        QDir().mkpath(tools.filePath(QStringLiteral("bin")));
        // The login shell's environment, as the capture would give it: our tools first on PATH.
        Environment login = ProcessEnvironment::current();
        login.insert(QStringLiteral("PATH"),
                     tools.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        // A variable found only in this environment, by which a later test proves that the command
        // received it.
        login.insert(QStringLiteral("CORVASK_LOGIN_MARK"), QStringLiteral("login"));
        ShellEnvironment::useFixed(login);
        // Stays in place for the whole run, so no test here opens a real application.
        Workspace::useOpener([this](const QUrl& url) { opened << url; });
    }

    void init() {
        opened.clear();
        fallbacks.clear();
        QFile::remove(recorded());
        // Scripts from an earlier row must go: "exit 1" installs subl, and the row after it needs
        // subl to be missing.
        QDir(tools.filePath(QStringLiteral("bin"))).removeRecursively();
        QDir().mkpath(tools.filePath(QStringLiteral("bin")));
    }

    void namesEveryEditor() {
        QStringList raw;
        for (const ExternalEditor editor : ExternalEditor::allCases())
            raw << editor.rawValue() + QLatin1Char('=') + editor.displayName();
        // Compares a whole list, so a new editor, another label or a changed order fails here.
        QCOMPARE(raw, (QStringList{"system=Default app", "vscode=Visual Studio Code", "cursor=Cursor",
                                   "zed=Zed", "sublime=Sublime Text"}));
    }

    void theRawNamesRoundTrip() {
        for (const ExternalEditor editor : ExternalEditor::allCases())
            QCOMPARE(ExternalEditor::fromRawValue(editor.rawValue()), std::optional<ExternalEditor>(editor));
        QCOMPARE(ExternalEditor::fromRawValue(QStringLiteral("emacs")), std::nullopt);
        // Xcode does not run here; "xed" on Linux is another program.
        QCOMPARE(ExternalEditor::fromRawValue(QStringLiteral("xcode")), std::nullopt);
    }

    void systemOpensWithTheDefaultApp() {
        // The line number is given but has nowhere to go: the opener receives only the URL.
        openAndWait(ExternalEditor::system, QStringLiteral("/r/a.txt"), 3);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/r/a.txt"))});
        QVERIFY(fallbacks.isEmpty());
    }

    // Run for real: the fake command records what it got.
    void runsTheCommandWithThePathAsOneArgument_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("line");
        // The first item is the command's name, under which the fake is installed. The rest is
        // what it should receive.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("vscode, no line")
            << "vscode"
            << "/r/a.swift" << 0 << QStringList{"code", "--goto", "/r/a.swift:1"};
        QTest::newRow("cursor") << "cursor"
                                << "/r/a.c" << 9 << QStringList{"cursor", "--goto", "/r/a.c:9"};
        QTest::newRow("zed, spaces kept")
            << "zed"
            << "/r/my folder/a b.txt" << 7 << QStringList{"zed", "/r/my folder/a b.txt:7"};
        // If the command went through a shell, the quote would open a string and $HOME would be
        // expanded.
        QTest::newRow("sublime, quotes and dollars")
            << "sublime"
            << "/r/it's $HOME.txt" << 2 << QStringList{"subl", "/r/it's $HOME.txt:2"};
    }
    void runsTheCommandWithThePathAsOneArgument() {
        QFETCH(QString, editor);
        QFETCH(QString, path);
        QFETCH(int, line);
        QFETCH(QStringList, arguments);
        // Exit status 0 means success, so neither the default app nor the callback may be used.
        tool(arguments.first(), 0);
        openAndWait(*ExternalEditor::fromRawValue(editor), path,
                    line > 0 ? std::optional<int>(line) : std::nullopt);
        QCOMPARE(recordedArguments(), arguments.mid(1));
        QVERIFY(opened.isEmpty());
        QVERIFY(fallbacks.isEmpty());
    }

    void failuresOpenTheDefaultAppAndSaySo_data() {
        QTest::addColumn<int>("status"); // -1: no such command
        QTest::addColumn<bool>("notFound");
        QTest::newRow("exit 1") << 1 << false;
        QTest::newRow("missing from PATH") << -1 << true;
        // Shells use 126 for a command they cannot execute, but here the script did start, so it
        // counts as a plain failure and not as missing.
        QTest::newRow("exit 126") << 126 << false;
    }
    void failuresOpenTheDefaultAppAndSaySo() {
        QFETCH(int, status);
        QFETCH(bool, notFound);
        // At -1 no script is written and the bin folder stays as empty as init() left it.
        if (status >= 0) tool(QStringLiteral("subl"), status);
        openAndWait(ExternalEditor::sublime, QStringLiteral("/r/a.txt"), 4);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/r/a.txt"))});
        QCOMPARE(fallbacks.size(), 1);
        QCOMPARE(fallbacks.first().command, QStringLiteral("subl"));
        QCOMPARE(fallbacks.first().notFound, notFound);
    }

    void runsWithExactlyTheLoginEnvironment() {
        // Replaces the usual fake with one that writes its environment, one variable per line, so
        // recordedArguments() can read it back. The full path to env keeps it independent of PATH.
        writeScript(tools.filePath(QStringLiteral("bin")), QStringLiteral("zed"),
                    "#!/bin/sh\n/usr/bin/env > '" + recorded().toUtf8() + "'\n");
        // Set after initTestCase() copied the environment, so it can reach the command only if
        // this process's own environment leaks in.
        qputenv("CORVASK_ONLY_IN_THIS_PROCESS", "1");
        openAndWait(ExternalEditor::zed, QStringLiteral("/r/a.txt"), 1);
        const QStringList variables = recordedArguments();
        QVERIFY(variables.contains(QStringLiteral("CORVASK_LOGIN_MARK=login")));
        // Searches the joined text rather than whole lines, so the name is found whatever its
        // value.
        QVERIFY(!variables.join(QLatin1Char('\n')).contains(QLatin1String("CORVASK_ONLY_IN_THIS_PROCESS")));
    }
};

CORVASK_TEST_MAIN(ExternalEditorTest)
#include "test_external_editor.moc"
