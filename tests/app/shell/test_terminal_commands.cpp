#include "app/model/front_repository.h"
#include "app/model/preferences.h"
#include "app/model/repository_fixture.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/terminal_commands.h"
#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_look.h"
#include "support/model_reads.h"
#include "support/session_helpers.h"
#include "support/terminal_screen.h"

using namespace corvask;
using namespace corvask::testing;

QString workDir;

// The View and Edit menus' terminal commands, on the front repository's real shell session.
class TerminalCommandsTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    // Steps go from the size shown, within its limits; Actual Size forgets the change.
    void fontStepsStayWithinTheLimits_data() {
        QTest::addColumn<double>("delta");
        QTest::addColumn<QString>("command");
        QTest::addColumn<double>("shown");
        const double base = TerminalLook::shared().baseSize();
        QTest::newRow("smaller") << 0.0 << "smaller" << base - 1;
        QTest::newRow("bigger from a stored fraction") << 0.5 << "bigger" << base + 1.5;
        QTest::newRow("smaller at the floor stays there")
            << TerminalLook::minimumSize - base << "smaller" << TerminalLook::minimumSize;
        QTest::newRow("smaller from a change past the floor")
            << -100.0 << "smaller" << TerminalLook::minimumSize;
        QTest::newRow("bigger from a change past the ceiling")
            << 100.0 << "bigger" << TerminalLook::maximumSize;
        QTest::newRow("actual size") << 7.0 << "actual" << base;
    }
    void fontStepsStayWithinTheLimits() {
        QFETCH(double, delta);
        QFETCH(QString, command);
        QFETCH(double, shown);
        TerminalLook& look = TerminalLook::shared();
        look.setSizeDelta(delta);
        if (command == QLatin1String("smaller"))
            TerminalFontCommands::smaller();
        else if (command == QLatin1String("bigger"))
            TerminalFontCommands::bigger();
        else
            TerminalFontCommands::actualSize();
        QCOMPARE(look.fontSize(), shown);
        QCOMPARE(Preferences::shared().terminalFontSizeDelta(), look.sizeDelta());
        if (command == QLatin1String("actual")) QCOMPARE(look.sizeDelta(), 0.0);
        look.setSizeDelta(0);
    }

    // Clear Buffer empties the screen and the scroll-back of the front worktree's running shell, and
    // the shell draws its prompt again; with nothing running it does nothing.
    void clearBufferEmptiesTheFrontShell() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        FrontRepository::shared().setModel(model.model());
        TerminalFindCommands::clearBuffer(); // no session: nothing to clear

        const auto shell =
            SessionStore::of(*model).open(SessionKind::shell, testing::selectedWorktree(*model), true);
        // Shown, as a pane shows it.
        AgentTerminalView* view = TerminalHost::viewOf(*shell);
        view->resize(600, 300);
        view->show();
        TerminalEmulator& screen = *shell->emulator();
        QVERIFY(waitForText(screen, QStringLiteral("READY>")));
        // Quoted apart, so that the marker shows only as the command's output, never in its echo.
        shell->emulator()->write("seq 1 300; echo END-OF-\"\"RUN\r");
        QVERIFY(waitForText(screen, QStringLiteral("END-OF-RUN")));
        QVERIFY(waitFor([&] { return screen.scrollbackLines() > 0; }));
        QCOMPARE(TerminalFindCommands::focusedSession(), shell.get());

        TerminalFindCommands::clearBuffer();
        QCOMPARE(screen.scrollbackLines(), 0);
        QVERIFY(!screenText(screen).contains(QStringLiteral("END-OF-RUN")));
        // Ctrl-L reached the shell, which drew its prompt on the empty screen.
        QVERIFY(waitForText(screen, QStringLiteral("READY>")));
        QVERIFY(!screenText(screen).contains(QStringLiteral("300")));

        shell->stop();
        QVERIFY(waitFor([&] { return !shell->runState().isRunning(); }));
        QVERIFY(!TerminalFindCommands::focusedSession());
        FrontRepository::shared().setModel(nullptr);
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(TerminalCommandsTest)
#include "test_terminal_commands.moc"
