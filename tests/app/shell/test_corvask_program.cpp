// The corvask executable itself, run as a user runs it: one instance per session bus, folders
// handed to the running one, the desktop entry it installs.
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

using namespace corvask;
using namespace corvask::testing;

namespace {
// Only a cap: each wait below ends as soon as its condition holds, so the full two minutes are
// spent on a hang alone.
constexpr int hangLimitMs = 120000;

// The test binary is expected one level below the build root, so its parent is taken and cleanPath
// folds the dots away: from /b/tests comes /b, not /b/tests/.. .
QString buildFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

QString program() {
    return buildFolder() + QStringLiteral("/app/corvask");
}

// Worked out from this process's environment, which start()'s callers pass on to the child apart
// from the display and bus variables, so that both sides look at the same file.
QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/corvask/corvask.conf");
}

// Opens the settings anew on each call, so that a polling wait sees what the other process has
// written since. An absent key gives an empty list.
QStringList stored(const QString& key) {
    return QSettings(settingsFile(), QSettings::IniFormat).value(key).toStringList();
}

// corvask with the test's private home and no screen.
std::unique_ptr<QProcess> start(const QStringList& arguments, const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Returns before the program is up, so callers wait for something it does. The caller owns the
    // process, and destroying a QProcess that still runs kills it, which clears up after a failed
    // check.
    process->start(program(), arguments);
    return process;
}

QProcessEnvironment offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// A clean exit after SIGTERM shows that the program handles the signal, since the default action
// would end it with CrashExit. A failed check returns from this function only; the calling test
// goes on but counts as failed.
void stop(QProcess& process) {
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(hangLimitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}
} // namespace

class CorvaskProgramTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A failure here keeps QtTest from running the other tests, and the message names the path
    // that was tried.
    void initTestCase() { QVERIFY2(QFile::exists(program()), qPrintable(program())); }
    // Each test starts without stored lists, so a folder found in them later was written during
    // that test.
    void init() { QFile::remove(settingsFile()); }

    void aSecondCorvaskHandsItsFolderToTheFirst() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus (run under dbus-run-session)");
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");

        auto first = start({}, offscreen());
        // The second start has to find the name taken; begun any earlier, it could become the
        // first instance itself.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.corvask.Corvask")),
                                 hangLimitMs);

        // The same folder spelled with a trailing "/.", while the check below expects the plain
        // path, so the spelling has to be normalised on the way.
        auto second = start({repo.path() + QStringLiteral("/.")}, offscreen());
        QVERIFY(second->waitForFinished(hangLimitMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        // Only the second process was given the folder, and it has already ended. The list is
        // polled because the running one may store it later.
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("recentRepositories")), QStringList{repo.path()},
                                  hangLimitMs);
        QCOMPARE(first->state(), QProcess::Running);
        // Stopped by the desktop, it keeps its open window for the next start.
        stop(*first);
        // Read once without polling, as the process that writes it has ended.
        QCOMPARE(stored(QStringLiteral("openRepositoryWindows")), QStringList{repo.path()});
    }

    void withoutABusItRunsAlone() {
        TempRepo repo;
        QProcessEnvironment environment = offscreen();
        // Points at a socket that does not exist instead of unsetting the variable, since a D-Bus
        // client without an address may still find a bus by other means.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/bus"));
        auto alone = start({repo.path()}, environment);
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("recentRepositories")), QStringList{repo.path()},
                                  hangLimitMs);
        stop(*alone);
    }

    // Asked what it is or how to call it, it answers in a terminal with no display at all.
    void answersVersionAndHelpWithoutADisplay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("answer"); // a pattern
        QTest::newRow("version") << "--version" << QStringLiteral("^corvask \\d+\\.\\d+");
        QTest::newRow("short version") << "-v" << QStringLiteral("^corvask \\d+\\.\\d+");
        QTest::newRow("help") << "--help" << QStringLiteral("--toggle-switcher");
        QTest::newRow("short help") << "-h" << QStringLiteral("Folders to open\\.");
    }
    void answersVersionAndHelpWithoutADisplay() {
        QFETCH(QString, option);
        QFETCH(QString, answer);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The platform choice goes too, so the offscreen plugin cannot stand in for the missing
        // display.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program(), {option});
        QVERIFY(process.waitForFinished(hangLimitMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString said = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(said.contains(QRegularExpression(answer)), qPrintable(said));
    }

    void installsAValidDesktopEntryAndIcon() {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing validator fails the test instead of skipping it, so the entry cannot go
        // unchecked unnoticed.
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (scripts/install-deps installs it)");
        QTemporaryDir prefix;
        QProcess install;
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), buildFolder(),
                                                QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(hangLimitMs));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        const QString entry =
            prefix.path() + QStringLiteral("/share/applications/org.corvask.Corvask.desktop");
        QProcess validate;
        validate.start(validator, {entry});
        QVERIFY(validate.waitForFinished(hangLimitMs));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        QVERIFY(QFile::exists(prefix.path() + QStringLiteral("/bin/corvask")));
        QVERIFY(QFile::exists(prefix.path() +
                              QStringLiteral("/share/icons/hicolor/scalable/apps/org.corvask.Corvask.svg")));

        QFile desktop(entry);
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        // Whole lines are compared, so an entry with anything added after %F would not match.
        const QList<QByteArray> lines = desktop.readAll().split('\n');
        QVERIFY(lines.contains("Exec=corvask %F"));
        QVERIFY(lines.contains("Icon=org.corvask.Corvask"));
        QVERIFY(lines.contains("MimeType=inode/directory;"));
    }
};

CORVASK_TEST_MAIN(CorvaskProgramTest)
#include "test_corvask_program.moc"
