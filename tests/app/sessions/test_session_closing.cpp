/*
 * Checks when closing a worktree's active session asks for confirmation, and what the answer does.
 * Each test builds a model over a temporary repository, opens a session in the selected worktree,
 * brings it to the wanted state and calls SessionClosing::closeActive with fake alerts that record
 * each question and give a preset answer. The state has to be reached before the call, because
 * what runs in the session at that moment decides whether a question comes and how it is worded.
 */
#include "app/model/repository_fixture.h"
#include "app/sessions/session_closing.h"
#include "app/sessions/session_store.h"
#include "app/shell/shell_fakes.h"
#include "app/terminal/terminal_emulator.h"
#include "support/model_reads.h"
#include "support/session_helpers.h"
#include "support/terminal_screen.h"

using namespace corvask;
using namespace corvask::testing;

QString workDir;

class SessionClosingTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    void closingARunningSessionAsksFirst_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("claudeInside");
        QTest::addColumn<bool>("runsCommand");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("informative");
        const QString agent =
            QStringLiteral("The agent stops. You can resume the conversation from a new session later.");
        const QString plain = QStringLiteral("The shell and anything running in it stop.");
        // The title follows the session's kind and the explanation follows what would stop, so a
        // shell with Claude Code inside asks "Close Shell?" with the agent's text.
        QTest::newRow("Codex") << int(SessionKind::codex) << false << false << "Close Codex?" << agent;
        QTest::newRow("a shell running a command")
            << int(SessionKind::shell) << false << true << "Close Shell?" << plain;
        QTest::newRow("a shell running Claude Code")
            << int(SessionKind::shell) << true << false << "Close Shell?" << agent;
    }
    void closingARunningSessionAsksFirst() {
        QFETCH(int, kind);
        QFETCH(bool, claudeInside);
        QFETCH(bool, runsCommand);
        QFETCH(QString, question);
        QFETCH(QString, informative);
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        SessionStore& store = SessionStore::of(*model);
        const QString worktree = testing::selectedWorktree(*model);
        const auto session = store.open(SessionKind(kind), worktree, true);
        QVERIFY(waitFor([&] { return session->runState().isRunning(); }));
        if (runsCommand) {
            // Typing waits for the prompt, and the close waits for the foreground job: a shell
            // still at its prompt would close without a question.
            QVERIFY(waitForText(*session->emulator(), QStringLiteral("READY>")));
            session->emulator()->write("sleep 60\r");
            QVERIFY(waitFor([&] { return session->emulator()->runsForegroundJob(); }));
        }
        if (claudeInside) {
            QVERIFY(startClaudeIn(*session));
            QVERIFY(session->hostsAgent());
        }

        FakeAlerts alerts;
        // The answer is an index into the buttons checked below: 1 is Cancel, 0 is Close.
        alerts.answer = 1;
        // True even though the answer is Cancel: the result tells that there was a session to act
        // on, not that it was closed.
        QVERIFY(SessionClosing::closeActive(store, worktree, alerts));
        QCOMPARE(alerts.shown.size(), 1);
        QCOMPARE(alerts.shown[0].message, question);
        QCOMPARE(alerts.shown[0].informative, informative);
        QCOMPARE(alerts.shown[0].buttons, (QStringList{"Close", "Cancel"}));
        QCOMPARE(store.session(session->id()), session);
        QVERIFY(session->runState().isRunning());

        alerts.answer = 0;
        QVERIFY(SessionClosing::closeActive(store, worktree, alerts));
        // The fake keeps earlier alerts, so a second entry proves that cancelling once does not
        // spare the next close its question.
        QCOMPARE(alerts.shown.size(), 2);
        QVERIFY(!store.session(session->id()));
        // The store drops the session at once while its process may take longer to end; the
        // pointer held here lets the test watch it after that.
        QVERIFY(waitFor([&] { return !session->runState().isRunning(); }));
    }

    // Nothing is lost with a shell at its prompt, so Close Session asks nothing.
    void aShellAtItsPromptClosesWithoutAsking() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        SessionStore& store = SessionStore::of(*model);
        const QString worktree = testing::selectedWorktree(*model);
        const auto session = store.open(SessionKind::shell, worktree, true);
        QVERIFY(waitForText(*session->emulator(), QStringLiteral("READY>")));
        QVERIFY(!session->emulator()->runsForegroundJob());
        FakeAlerts alerts;
        QVERIFY(SessionClosing::closeActive(store, worktree, alerts));
        QVERIFY(alerts.shown.isEmpty());
        QVERIFY(!store.session(session->id()));
        QVERIFY(waitFor([&] { return !session->runState().isRunning(); }));
    }

    void anExitedSessionClosesWithoutAsking() {
        TempRepo repo;
        auto model = makeViewModel(repo.path(), watchers);
        SessionStore& store = SessionStore::of(*model);
        const QString worktree = testing::selectedWorktree(*model);
        FakeAlerts alerts;
        // With no session open there is nothing to act on, so the result is false and the caller
        // can tell this from a cancelled close.
        QVERIFY(!SessionClosing::closeActive(store, worktree, alerts)); // no session
        const auto session = store.open(SessionKind::shell, worktree, true);
        QVERIFY(waitForText(*session->emulator(), QStringLiteral("READY>")));
        session->emulator()->write("exit\r");
        // Without this wait the shell could still be running, and the test would repeat the prompt
        // case instead of covering an exited session.
        QVERIFY(
            waitFor([&] { return session->runState().value == TerminalSession::RunState::Case::exited; }));
        // True here shows that an exited session stays the worktree's active one until it is
        // closed.
        QVERIFY(SessionClosing::closeActive(store, worktree, alerts));
        QVERIFY(alerts.shown.isEmpty());
        QVERIFY(!store.session(session->id()));
        QVERIFY(!SessionClosing::closeActive(store, worktree, alerts));
    }
};

CORVASK_SESSIONS_TEST_MAIN(SessionClosingTest)
#include "test_session_closing.moc"
