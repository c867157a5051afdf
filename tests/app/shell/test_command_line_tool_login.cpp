#include "app/shell/command_line_tool_row.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"
#include "support/widgets_test_main.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

// The login shell's environment is captured once per process, so this test has a process of its
// own: its login shell holds the capture until the test lets it go.
class CommandLineToolLoginTest : public QObject {
    Q_OBJECT

    QTemporaryDir tools;

    QString gate() const { return tools.filePath(QStringLiteral("gate")); }

  private Q_SLOTS:
    // The settings row of the program's own command is made while the capture runs, at once; the
    // link's place comes from the login shell's PATH when it is there.
    void theRowWaitsForTheLoginShellsPathAndTheWindowDoesNot() {
        const QString userBin = QDir::homePath() + QStringLiteral("/.local/bin");
        writeScript(tools.path(), QStringLiteral("login-shell"),
                    "#!/bin/sh\nwhile [ ! -e '" + gate().toUtf8() +
                        "' ]; do sleep 0.01; done\nprintf '__CORVASK_ENV__'\nPATH='" + userBin.toUtf8() +
                        ":/usr/bin:/bin' /usr/bin/env -0\n");
        qputenv("SHELL", tools.filePath(QStringLiteral("login-shell")).toUtf8());
        ShellEnvironment::useFixed(std::nullopt);

        CommandLineToolRow row;
        row.show();
        QVERIFY(!ShellEnvironment::isReady());
        auto* button = row.findChild<QPushButton*>(QStringLiteral("commandLineToolButton"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(row.caption(), QString());

        QFile(gate()).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 20000);
        QCOMPARE(row.caption(),
                 QStringLiteral("Adds corvask to %1, so “corvask .” opens a repository from the "
                                "terminal. The system may ask for your password.")
                     .arg(userBin));
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommandLineToolLoginTest)
#include "test_command_line_tool_login.moc"
