/*
 * Checks how a shell is prepared for a session: the name it is started under, its arguments, its
 * environment and the start-up file written for it. The shell's file name picks the treatment, and
 * shells that are not known, or whose folder cannot be made, start as plain login shells. The
 * slots share one temporary directory but use different names inside it, so they do not meet each
 * other's files.
 */
#include "kit/sessions/shell_integration.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace corvask;

namespace {

// The marker for a missing file keeps it apart from an empty one, so a failed comparison tells
// which of the two it was.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// It holds no ZDOTDIR on purpose; tests that need the user to have one add it to a copy.
const Environment base = {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")},
                          {QStringLiteral("TERM"), QStringLiteral("xterm-256color")}};

} // namespace

class ShellIntegrationTest : public QObject {
    Q_OBJECT

    QTemporaryDir sessions;

    QString folder(const char* name) const { return sessions.filePath(QString::fromUtf8(name)); }

  private Q_SLOTS:
    // The shells read these as they stand; the lengths catch a stray edit.
    void startUpTextsKeepTheirShape() {
        QCOMPARE(ShellIntegration::zshEnv.size(), 901);
        QCOMPARE(ShellIntegration::bashRc.size(), 409);
        // Unlike the other two, which are written to files and end in a newline, this text is
        // passed to fish as one argument.
        QCOMPARE(ShellIntegration::fishCommand.size(), 242);
        QVERIFY(ShellIntegration::zshEnv.endsWith(QLatin1Char('\n')));
        QVERIFY(ShellIntegration::bashRc.endsWith(QLatin1Char('\n')));
        QVERIFY(!ShellIntegration::fishCommand.endsWith(QLatin1Char('\n')));
    }

    void choosesByExactShellName_data() {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<QString>("arguments"); // joined by "|"; <rc> stands for the bashrc path
        QTest::addColumn<bool>("zdotdir");
        const QString login = QStringLiteral("-l|-i");
        QTest::newRow("zsh") << "/bin/zsh"
                             << "-zsh" << login << true;
        // bash gets neither -l nor a leading dash in argv0. Either would make it a login shell,
        // and a login bash does not read the file given with --rcfile.
        QTest::newRow("bash elsewhere") << "/usr/local/bin/bash"
                                        << "bash"
                                        << "--rcfile|<rc>|-i" << false;
        // fish runs the -C command after its own configuration, so it can stay a login shell and
        // needs no changed variable.
        QTest::newRow("fish") << "/usr/bin/fish"
                              << "-fish"
                              << "-l|-i|-C|<fish>" << false;
        QTest::newRow("sh") << "/bin/sh"
                            << "-sh" << login << false;
        QTest::newRow("tcsh") << "/usr/bin/tcsh"
                              << "-tcsh" << login << false;
        // Only the exact names count: "bash5" and "Zsh" get the plain login start, though they
        // resemble known shells.
        QTest::newRow("bash5") << "/opt/bin/bash5"
                               << "-bash5" << login << false;
        QTest::newRow("Zsh") << "/opt/bin/Zsh"
                             << "-Zsh" << login << false;
    }
    void choosesByExactShellName() {
        QFETCH(QString, shell);
        QFETCH(QString, argv0);
        QFETCH(QString, arguments);
        QFETCH(bool, zdotdir);
        // The row's name goes into the folder, so each shell gets its own and finds no file from
        // an earlier row.
        const QString dir =
            sessions.filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".shell"));
        const QString settings = sessions.filePath(QStringLiteral("id.claude-settings.json"));
        const auto launch = ShellIntegration::prepare(shell, settings, dir, base);

        QCOMPARE(launch.argv0, argv0);
        QString expected = arguments;
        // The placeholders are filled in here because the folder's path is known only while the
        // test runs.
        expected.replace(QStringLiteral("<rc>"), dir + QStringLiteral("/bashrc"));
        expected.replace(QStringLiteral("<fish>"), ShellIntegration::fishCommand);
        QCOMPARE(launch.arguments.join(QLatin1Char('|')), expected);

        // The whole environment is compared, so a variable added by mistake fails the row as
        // surely as a missing one.
        Environment want = base;
        want.insert(QStringLiteral("CORVASK_CLAUDE_SETTINGS"), settings);
        if (zdotdir) {
            // The user had no ZDOTDIR, and this is recorded as a variable that is present but
            // empty, not left out.
            want.insert(QStringLiteral("CORVASK_USER_ZDOTDIR"), QString());
            want.insert(QStringLiteral("ZDOTDIR"), dir);
        }
        QCOMPARE(launch.environment, want);
    }

    // Both files are first created, then overwritten with other text. The second round must
    // replace them, so a version that skipped existing files would fail here.
    void writesTheStartUpFileAgainAtEachStart() {
        const QString dir = folder("again.shell");
        ShellIntegration::prepare(QStringLiteral("/bin/zsh"), QStringLiteral("/s"), dir, base);
        ShellIntegration::prepare(QStringLiteral("/bin/bash"), QStringLiteral("/s"), dir, base);
        for (const char* name : {".zshenv", "bashrc"}) {
            QFile file(dir + QLatin1Char('/') + QString::fromUtf8(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("echo stale\n");
        }
        ShellIntegration::prepare(QStringLiteral("/bin/zsh"), QStringLiteral("/s"), dir, base);
        ShellIntegration::prepare(QStringLiteral("/bin/bash"), QStringLiteral("/s"), dir, base);
        QCOMPARE(readAll(dir + QStringLiteral("/.zshenv")), ShellIntegration::zshEnv);
        QCOMPARE(readAll(dir + QStringLiteral("/bashrc")), ShellIntegration::bashRc);
        // Masking leaves only the group's read bit, which must be off; other bits of the folder's
        // mode do not matter to this line.
        QCOMPARE(QFileInfo(dir).permissions() & QFile::ReadGroup, QFile::Permissions());
    }

    // zsh looks for its start-up files in ZDOTDIR, which now has to point at the session's folder.
    // The user's own value moves to CORVASK_USER_ZDOTDIR, where it can still be found.
    void keepsTheUsersZdotdirForTheSessionFile() {
        Environment environment = base;
        environment.insert(QStringLiteral("ZDOTDIR"), QStringLiteral("/home/u/.config/zsh"));
        const QString dir = folder("zdot.shell");
        const auto launch =
            ShellIntegration::prepare(QStringLiteral("/usr/bin/zsh"), QStringLiteral("/s"), dir, environment);
        QCOMPARE(launch.environment.value(QStringLiteral("CORVASK_USER_ZDOTDIR")),
                 QStringLiteral("/home/u/.config/zsh"));
        QCOMPARE(launch.environment.value(QStringLiteral("ZDOTDIR")), dir);
    }

    // A folder that cannot be made leaves the user's start-up files in charge: a plain login shell.
    void startsPlainWhenTheFileCannotBeWritten_data() {
        QTest::addColumn<QString>("shell");
        QTest::newRow("zsh") << "/bin/zsh";
        QTest::newRow("bash") << "/bin/bash";
    }
    void startsPlainWhenTheFileCannotBeWritten() {
        QFETCH(QString, shell);
        // A regular file stands where the parent folder should be. Creating a folder beneath it
        // fails for root as well, which taking away write permission would not ensure.
        QFile blocker(folder("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Environment environment = base;
        environment.insert(QStringLiteral("ZDOTDIR"), QStringLiteral("/home/u/zsh"));
        const auto launch = ShellIntegration::prepare(
            shell, QStringLiteral("/s"), folder("blocker") + QStringLiteral("/id.shell"), environment);
        // bash falls back too: it gets no --rcfile pointing at a file that was never written, and
        // the dash in argv0 makes it a login shell again.
        QCOMPARE(launch.arguments, QStringList({QStringLiteral("-l"), QStringLiteral("-i")}));
        QCOMPARE(launch.argv0, QLatin1Char('-') + QFileInfo(shell).fileName());
        // The settings path is still passed on. ZDOTDIR keeps the user's value and
        // CORVASK_USER_ZDOTDIR is absent, since pointing zsh at a folder that does not exist would
        // cost the user their own start-up files.
        environment.insert(QStringLiteral("CORVASK_CLAUDE_SETTINGS"), QStringLiteral("/s"));
        QCOMPARE(launch.environment, environment);
    }
};

CORVASK_TEST_MAIN(ShellIntegrationTest)
#include "test_shell_integration.moc"
