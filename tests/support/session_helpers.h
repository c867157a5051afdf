#pragma once

// Helpers for tests of real terminal sessions (header only: the support library does not link the app).

#include "app/model/git_pool.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/shortcut_monitor.h"
#include "app/terminal/pty_shutdown.h"
#include "app/terminal/terminal_emulator.h"
#include "app/ui/control_rim_style.h"
#include "kit/json/uuid_text.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"
#include "support/stub_agents.h"
#include "support/terminal_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

namespace corvask::testing {

// Waits until the condition holds; the time limit only guards against a hang.
template <typename Condition> bool waitFor(Condition condition, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// A key press as the key monitor and the view take it from the user.
inline void pressKey(AgentTerminalView& view, Qt::Key key, const QString& text,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    ShortcutMonitor::noteTerminalKey(&view, event);
    QApplication::sendEvent(&view, &event);
}

// Appends status lines to a session's status file in one write, as its hooks do.
// Waits for the program first: a start empties the status file on the pool before it runs the program.
inline bool appendStatus(TerminalSession& session, const QByteArray& lines) {
    if (!QTest::qWaitFor([&] { return session.screen().processId() > 0; }, 30000)) return false;
    QFile file(session.statusFile());
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(lines) == lines.size();
}

// Starts the stub Claude Code at a running shell session's prompt, as the user does, with its start
// reported by its SessionStart hook; true once the shell hosts it.
inline bool startClaudeIn(TerminalSession& shell) {
    if (!waitForText(shell.screen(), QStringLiteral("READY>"))) return false;
    stubCommand(shell.directory(), UuidText::format(shell.id()), "hook SessionStart conv-1");
    shell.screen().write("claude\r");
    return waitFor([&] { return shell.hostsClaude(); });
}

// Sessions run in bash (SHELL=/bin/bash) as a login shell whose profile puts the stub agents on the PATH,
// logs how each login shell was started to ~/shells.log and prompts with "READY>". The data folder lies
// on a path with a space and a single quote, and the login environment holds a GIT_DIR that sessions
// must not pass on. Returns the working folder for sessions, on such a path too. Call after isolate().
inline QString setUpSessionShells() {
    const QString home = testing::home();
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data dir/it's")).toUtf8());
    qputenv("SHELL", "/bin/bash");
    const QString work = home + QStringLiteral("/work dir/it's here");
    QDir().mkpath(work);
    installStubAgents(home + QStringLiteral("/bin"));
    QFile profile(home + QStringLiteral("/.bash_profile"));
    profile.open(QIODevice::WriteOnly);
    profile.write("export PATH=\"$HOME/bin:$PATH\"\n"
                  "printf '%s|%s|%s\\n' \"$0\" \"$(shopt -q login_shell && echo login) $-\" "
                  "\"$BASH_EXECUTION_STRING\" >> \"$HOME/shells.log\"\n"
                  "PS1='READY> '\n");
    profile.close();
    Environment environment = ProcessEnvironment::current();
    environment.insert(QStringLiteral("GIT_DIR"), QStringLiteral("/elsewhere/.git"));
    ShellEnvironment::useFixed(environment);
    return work;
}

} // namespace corvask::testing

// A QApplication test whose sessions run as setUpSessionShells() says; `workDir` is a QString the test
// file defines.
#define CORVASK_SESSIONS_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv) {                                                                        \
        qputenv("QT_QPA_PLATFORM",                                                                           \
                qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());              \
        QApplication app(argc, argv);                                                                        \
        corvask::testing::isolate();                                                                         \
        corvask::ControlRimStyle::install();                                                                 \
        workDir = corvask::testing::setUpSessionShells();                                                    \
        /* Hundreds of real processes: a busy machine may need more than the default 5 minutes. */           \
        qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");                                                        \
        TestClass test;                                                                                      \
        const int failures = QTest::qExec(&test, argc, argv);                                                \
        /* What the last test left queued (the waiters of a model it ended) runs, as it would */             \
        /* in a program that goes on. */                                                                     \
        QCoreApplication::sendPostedEvents();                                                                \
        corvask::PtyShutdown::endAll();                                                                      \
        corvask::drainPools();                                                                               \
        return failures;                                                                                     \
    }
