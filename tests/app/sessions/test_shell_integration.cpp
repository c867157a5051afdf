/*
 * Starts real shells on a pseudo-terminal and checks what reaches a stub `claude` when the launch
 * has gone through ShellIntegration::prepare. A row names a shell and where the user's own
 * start-up code lives; start() fills a fresh home folder, prepares the launch and runs it in a
 * TerminalEmulator. The test then waits for the prompt, types a line and reads the answer off the
 * screen. Waiting first matters, because PATH and the prompt come from the start-up files, so
 * READY> shows that those have been read.
 */
#include "app/terminal/terminal_emulator.h"
#include "kit/sessions/shell_integration.h"
#include "support/isolation.h"
#include "support/terminal_screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace corvask;
using testing::screenText;
using testing::waitForText;

// Real zsh, bash, fish and sh on our pseudo-terminal, each with a home folder of its own and a stub
// `claude` that prints its arguments.
namespace {

// Makes the missing parent folders first, since opening a QFile creates none. A failed QVERIFY
// records the failure and returns from this helper alone; the caller runs on.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Shell words of the user's own `claude` function, which still runs its body under the wrapper.
const QByteArray posixUserClaude = "claude() { echo USER-CLAUDE; command claude \"$@\"; }\n";
const QByteArray fishUserClaude = "function claude; echo USER-CLAUDE; command claude $argv; end\n";

} // namespace

class ShellIntegrationShellsTest : public QObject {
    Q_OBJECT

    struct Shell {
        // Members are destroyed in reverse order, so the terminal goes before the home folder that
        // its shell works in is removed.
        std::unique_ptr<QTemporaryDir> home;
        QString settings;
        std::unique_ptr<TerminalEmulator> terminal;
    };

    // A home folder with the stub on the PATH that the user's start-up files set, a prompt to wait for,
    // and the user's `claude` function where `functionFile` names a file to put it in.
    static void fillHome(const QString& root, const QString& shell, const QString& functionFile,
                         const QString& zdotdir) {
        // `$*` joins the arguments with spaces, so `hello 'two words'` comes out as `hello two
        // words`, without the quotes.
        testing::writeScript(root + QStringLiteral("/bin"), QStringLiteral("claude"),
                             "#!/bin/sh\necho \"ARGS:[$*]\"\n");
        const QByteArray posixSetup = "export PATH=\"$HOME/bin:$PATH\"\nPS1='READY> '\n";
        QMap<QString, QByteArray> files;
        if (shell == QLatin1String("zsh")) {
            // zsh looks for its start-up files in ZDOTDIR when that is set and in the home folder
            // otherwise, so the files go where the user's zsh would read them.
            const QString dot = zdotdir.isEmpty() ? root : zdotdir;
            files[dot + QStringLiteral("/.zshenv")] = "export PATH=\"$HOME/bin:$PATH\"\n";
            files[dot + QStringLiteral("/.zshrc")] = "PS1='READY> '\n";
        } else if (shell == QLatin1String("bash")) {
            // bash reads this file of its own accord only as a login shell, so the prompt also
            // depends on how the prepared launch gets it read.
            files[root + QStringLiteral("/.bash_profile")] = posixSetup;
        } else if (shell == QLatin1String("fish")) {
            files[root + QStringLiteral("/.config/fish/config.fish")] =
                "set -gx PATH $HOME/bin $PATH\nset -g fish_greeting\n"
                "function fish_prompt; echo -n 'READY> '; end\n";
            // Marks fish as set up, so it starts no completion generator in the background.
            files[root + QStringLiteral("/.config/fish/fish_variables")] =
                "# VERSION: 3.0\nSETUVAR __fish_initialized:3400\n";
        } else {
            files[root + QStringLiteral("/.profile")] = posixSetup;
        }
        // Appends to the text already gathered for that path: `zdot/.zshrc` under the root gives
        // the same key as the zsh branch above, so the prompt setup stays and the function follows
        // it. A path without an entry would start from empty text.
        if (!functionFile.isEmpty())
            files[QDir(root).filePath(functionFile)] +=
                shell == QLatin1String("fish") ? fishUserClaude : posixUserClaude;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(it.key(), it.value());
    }

    // Builds the home folder, lets the integration turn shell path, settings path and environment
    // into a launch, and starts that in a new emulator. It returns without waiting for the shell,
    // so callers wait for READY> before they type.
    static Shell start(const QString& shellPath, const QString& functionFile = {}, bool userZdotdir = false) {
        Shell shell;
        shell.home = std::make_unique<QTemporaryDir>(testing::home() + QStringLiteral("/home-XXXXXX"));
        const QString root = shell.home->path();
        const QString zdotdir = userZdotdir ? root + QStringLiteral("/zdot") : QString();
        fillHome(root, QFileInfo(shellPath).fileName(), functionFile, zdotdir);
        // Only the path matters to these tests: the stub prints it and never opens the file.
        shell.settings = root + QStringLiteral("/sessions/id.claude-settings.json");
        // This PATH leaves out the home's `bin`, so the stub is found only after the user's
        // start-up files have put it in front.
        Environment environment = {
            {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")},
            {QStringLiteral("HOME"), root},
            {QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config")},
            {QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share")},
            {QStringLiteral("TERM"), QStringLiteral("xterm-256color")},
            {QStringLiteral("CORVASK_SESSION"), QStringLiteral("id")},
        };
        // Left out rather than set empty, since the ZDOTDIR test tells an unset variable from an
        // empty one.
        if (userZdotdir) environment.insert(QStringLiteral("ZDOTDIR"), zdotdir);
        const auto prepared = ShellIntegration::prepare(
            shellPath, shell.settings, root + QStringLiteral("/sessions/id.shell"), environment);
        PtyLaunch launch;
        launch.program = shellPath;
        launch.arguments = prepared.arguments;
        launch.argv0 = prepared.argv0;
        for (auto it = prepared.environment.cbegin(); it != prepared.environment.cend(); ++it)
            launch.environment << it.key() + QLatin1Char('=') + it.value();
        launch.directory = root;
        // The same width as the emulator below, wide so that the long settings path has room on a
        // row.
        launch.columns = 240;
        shell.terminal = std::make_unique<TerminalEmulator>(40, 240);
        shell.terminal->start(launch);
        return shell;
    }

    // Return, not a newline, is what the Enter key sends to a terminal.
    static void type(Shell& shell, const QByteArray& line) { shell.terminal->write(line + '\r'); }

  private Q_SLOTS:
    void wrapsClaudeWithTheSessionSettings_data() {
        QTest::addColumn<QString>("shell");
        // The path is relative to the home folder and has to be a file the shell reads at
        // start-up, or the function would never be defined.
        QTest::addColumn<QString>("functionFile"); // where the user defines `claude`; empty: nowhere
        QTest::addColumn<bool>("userZdotdir");
        QTest::newRow("zsh") << "/usr/bin/zsh" << QString() << false;
        QTest::newRow("zsh, function in .zshrc") << "/usr/bin/zsh"
                                                 << ".zshrc" << false;
        QTest::newRow("zsh, ZDOTDIR, function there") << "/usr/bin/zsh"
                                                      << "zdot/.zshrc" << true;
        QTest::newRow("bash") << "/bin/bash" << QString() << false;
        QTest::newRow("bash, function in .bash_profile") << "/bin/bash"
                                                         << ".bash_profile" << false;
        QTest::newRow("fish") << "/usr/bin/fish" << QString() << false;
        QTest::newRow("fish, function in config.fish") << "/usr/bin/fish"
                                                       << ".config/fish/config.fish" << false;
    }
    void wrapsClaudeWithTheSessionSettings() {
        QFETCH(QString, shell);
        QFETCH(QString, functionFile);
        QFETCH(bool, userZdotdir);
        Shell running = start(shell, functionFile, userZdotdir);
        TerminalEmulator& terminal = *running.terminal;
        QVERIFY2(waitForText(terminal, QStringLiteral("READY>")), qPrintable(screenText(terminal)));
        type(running, "claude hello 'two words'");
        // The closing bracket makes the match cover the whole argument list, so the settings must
        // come first and nothing may follow the user's words.
        const QString expected = QStringLiteral("ARGS:[--settings %1 hello two words]").arg(running.settings);
        QVERIFY2(waitForText(terminal, expected), qPrintable(screenText(terminal)));
        // The typed line does not contain this word, so it can only come from the user's function
        // having run.
        QCOMPARE(screenText(terminal).contains(QStringLiteral("USER-CLAUDE")), !functionFile.isEmpty());
        // The user's function calls `command claude` itself; were the option added both around the
        // function and inside it, the count would be 2.
        QCOMPARE(screenText(terminal).count(QStringLiteral("--settings")), 1);
    }

    // zsh goes on with the user's own folder: ZDOTDIR back as it was (or unset), the helper variable gone.
    void zshHandsTheUsersZdotdirBack_data() {
        QTest::addColumn<bool>("userZdotdir");
        QTest::newRow("none") << false;
        QTest::newRow("set") << true;
    }
    void zshHandsTheUsersZdotdirBack() {
        QFETCH(bool, userZdotdir);
        Shell running = start(QStringLiteral("/usr/bin/zsh"), QString(), userZdotdir);
        TerminalEmulator& terminal = *running.terminal;
        QVERIFY2(waitForText(terminal, QStringLiteral("READY>")), qPrintable(screenText(terminal)));
        // `${NAME-unset}` without a colon gives the word only for an unset variable; an empty one
        // would print nothing. The echoed command holds `Z:[${`, so it cannot pass for the answer
        // `Z:[unset|unset]`.
        type(running, "echo \"Z:[${ZDOTDIR-unset}|${CORVASK_USER_ZDOTDIR-unset}]\"");
        const QString zdotdir =
            userZdotdir ? running.home->path() + QStringLiteral("/zdot") : QStringLiteral("unset");
        QVERIFY2(waitForText(terminal, QStringLiteral("Z:[%1|unset]").arg(zdotdir)),
                 qPrintable(screenText(terminal)));
    }

    // A shell without a wrapper still learns where the settings are; its `claude` runs as it is.
    void otherShellsGetOnlyTheSettingsVariable() {
        Shell running = start(QStringLiteral("/bin/sh"), QStringLiteral(".profile"));
        TerminalEmulator& terminal = *running.terminal;
        QVERIFY2(waitForText(terminal, QStringLiteral("READY>")), qPrintable(screenText(terminal)));
        // The variable is printed before `claude` runs, so once ARGS:[hello] is on the screen the
        // S: line and USER-CLAUDE are there too and need no wait of their own.
        type(running, "echo \"S:[$CORVASK_CLAUDE_SETTINGS]\"; claude hello");
        QVERIFY2(waitForText(terminal, QStringLiteral("ARGS:[hello]")), qPrintable(screenText(terminal)));
        QVERIFY(screenText(terminal).contains(QStringLiteral("S:[%1]").arg(running.settings)));
        QVERIFY(screenText(terminal).contains(QStringLiteral("USER-CLAUDE")));
    }
};

CORVASK_TEST_MAIN(ShellIntegrationShellsTest)
#include "test_shell_integration.moc"
