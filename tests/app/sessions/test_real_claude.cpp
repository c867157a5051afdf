#include "app/model/front_repository.h"
#include "app/model/operation_status.h"
#include "app/model/repository_registry.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/sessions_panel.h"
#include "app/sessions/store_session_access.h"
#include "app/sessions/terminal_host.h"
#include "app/shell/permission_bar.h"
#include "app/shell/repository_toolbar.h"
#include "app/shell/repository_window.h"
#include "app/shell/shell_fakes.h"
#include "app/terminal/pty_shutdown.h"
#include "app/ui/control_rim_style.h"
#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/child_processes.h"
#include "support/isolation.h"
#include "support/real_agents.h"
#include "support/registered_model.h"
#include "support/session_helpers.h"
#include "support/temp_repo.h"
#include "support/terminal_screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>

#include <csignal>

using namespace corvask;
using namespace corvask::testing;

// The real Claude Code in a real session of the program, against our scripted Messages API on
// 127.0.0.1: each step is checked by what the user sees, and the delays the user waits are printed.
namespace {

// Claude ignores keys for a moment after it asks, so that typing on does not answer.
constexpr int answerPause = 1500;

const QString apiKey = QStringLiteral("sk-ant-api03-corvask-test-key-0123456789abcdefghijklmnop");
QProcess* api = nullptr;
QString apiLog;

// The conversation the stand-in answers, in order; `%1` is the repository.
QByteArray script() {
    return R"([
  {"when": "Create the file a.txt", "reply": [{"text": "Creating it."},
    {"tool": "Write", "input": {"file_path": "%1/a.txt", "content": "alpha\n"}}]},
  {"when": "/a.txt", "hold_ms": 2500, "reply": [{"text": "Created a.txt."}]},
  {"when": "Add c.txt with the word gamma.", "reply": [
    {"tool": "Write", "input": {"file_path": "%1/c.txt", "content": "gamma\n"}}]},
  {"when": "/c.txt", "reply": [{"text": "Added c.txt."}]},
  {"when": "Write d.txt please.", "reply": [
    {"tool": "Write", "input": {"file_path": "%1/d.txt", "content": "delta\n"}}]},
  {"when": "Tell a long story.", "hold_ms": 120000, "reply": [{"text": "The end."}]}
])";
}

QList<QJsonObject> apiRequests() {
    QList<QJsonObject> entries;
    QFile file(apiLog);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) entries << QJsonDocument::fromJson(line).object();
    return entries;
}

// The text of the request that took the scripted turn; empty before it came.
QString answeredRequest(int turn) {
    for (const QJsonObject& entry : apiRequests())
        if (entry.value(QStringLiteral("turn")).toInt(-1) == turn && entry.contains(QStringLiteral("user")))
            return entry.value(QStringLiteral("user")).toString();
    return {};
}

// Starts the stand-in and gives the sessions' login shells the real Claude and its settings.
void setUpClaude(const QString& repository) {
    const QString home = testing::home();
    QDir().mkpath(home + QStringLiteral("/.claude"));
    QDir().mkpath(home + QStringLiteral("/bin"));
    QFile::link(realClaude(), home + QStringLiteral("/bin/claude"));
    QJsonObject projects;
    for (const QString& folder : {repository, QFileInfo(repository).canonicalFilePath()})
        projects.insert(folder, QJsonObject{{QStringLiteral("hasTrustDialogAccepted"), true}});
    const QJsonObject state{
        {QStringLiteral("hasCompletedOnboarding"), true},
        {QStringLiteral("lastOnboardingVersion"), QStringLiteral("2.1.328")},
        {QStringLiteral("theme"), QStringLiteral("dark")},
        {QStringLiteral("hasSeenAutoDefaultNudge"), true},
        {QStringLiteral("customApiKeyResponses"),
         QJsonObject{{QStringLiteral("approved"), QJsonArray{apiKey.right(20)}},
                     {QStringLiteral("rejected"), QJsonArray{}}}},
        {QStringLiteral("projects"), projects},
    };
    QFile stateFile(home + QStringLiteral("/.claude.json"));
    stateFile.open(QIODevice::WriteOnly);
    stateFile.write(QJsonDocument(state).toJson());
    stateFile.close();
    // Auto mode's check needs the vendor's servers: the user is asked instead.
    QFile settings(home + QStringLiteral("/.claude/settings.json"));
    settings.open(QIODevice::WriteOnly);
    settings.write(R"({"permissions": {"defaultMode": "default"}})");
    settings.close();

    const QString folder = home + QStringLiteral("/api");
    QDir().mkpath(folder);
    QFile scriptFile(folder + QStringLiteral("/script.json"));
    scriptFile.open(QIODevice::WriteOnly);
    scriptFile.write(QString::fromUtf8(script()).arg(repository).toUtf8());
    scriptFile.close();
    apiLog = folder + QStringLiteral("/requests.log");
    const QString portFile = folder + QStringLiteral("/port");
    api = new QProcess(qApp);
    api->start(QStringLiteral("/usr/bin/python3"),
               {QFileInfo(QStringLiteral(CORVASK_TEST_AGENTS)).path() + QStringLiteral("/messages_api.py"),
                QStringLiteral("--script"), scriptFile.fileName(), QStringLiteral("--log"), apiLog,
                QStringLiteral("--port-file"), portFile, QStringLiteral("--lifetime"),
                QStringLiteral("900")});
    QVERIFY(api->waitForStarted());
    QVERIFY(waitFor([&] { return QFile::exists(portFile); }));
    QFile port(portFile);
    port.open(QIODevice::ReadOnly);

    // The login shell finds the agent and its set-up where a user keeps them.
    QFile profile(home + QStringLiteral("/.bash_profile"));
    profile.open(QIODevice::WriteOnly);
    profile.write("export PATH=\"$HOME/bin:$PATH\"\n"
                  "export ANTHROPIC_BASE_URL=http://127.0.0.1:" +
                  port.readAll() +
                  "\n"
                  "export ANTHROPIC_API_KEY=" +
                  apiKey.toLatin1() +
                  "\n"
                  "export CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1 DISABLE_AUTOUPDATER=1\n");
    profile.close();
    qputenv("SHELL", "/bin/bash");
}

void type(AgentTerminalView& view, const QString& text) {
    for (const QChar character : text)
        pressKey(view, Qt::Key(character.toUpper().unicode()), QString(character));
}

// What the user and the API saw, for a failure's message.
QString story(const TerminalEmulator& screen) {
    QStringList requests;
    for (const QJsonObject& entry : apiRequests())
        requests << QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)).right(300);
    QStringList lines = screenText(screen).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    // QTest cuts long messages: the whole is in a file beside the pictures.
    QFile file(artefactPath(QStringLiteral("real-claude-failure.txt")));
    file.open(QIODevice::WriteOnly);
    file.write((lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- the API's log:\n") +
                requests.join(QLatin1Char('\n')))
                   .toUtf8());
    return file.fileName();
}

QStringList rows(const RepositoryToolbar& toolbar) {
    QStringList texts;
    for (QAction* action : toolbar.worktreeMenu()->actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

// The milliseconds from the first moment `cause` holds to the first moment `effect` does (0 when the
// effect came first), or -1 when either never came. Only a hang is bounded.
qint64 delay(const std::function<bool()>& cause, const std::function<bool()>& effect) {
    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> caused, effected;
    while (clock.elapsed() < 90000 && !(caused && effected)) {
        if (!caused && cause()) caused = clock.elapsed();
        if (!effected && effect()) effected = clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(2);
    }
    if (!caused || !effected) return -1;
    return std::max<qint64>(0, *effected - *caused);
}

} // namespace

class RealClaudeTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void theRoadOfAClaudeSession() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("README"), "readme\n");
        setUpClaude(repo.path());
        if (QTest::currentTestFailed()) return;
        QList<bool> notices;
        const QObject listening;
        QObject::connect(&SessionRegistry::shared(), &SessionRegistry::agentNotified, &listening,
                         [&](bool waiting, TerminalSession*) { notices << waiting; });
        ShortcutMonitor::shared().install();

        FakeShell shell;
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        auto* window = new RepositoryWindow(repo.path(), model, shell.app.get());
        window->resize(1300, 860);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* bar = window->findChild<PermissionBar*>();
        QVERIFY(bar);
        const auto row = [&] { return rows(*window->toolbar()).value(0); };

        // Start: the conversation's id, then Claude's prompt.
        SessionStore& store = SessionStore::of(*model);
        const auto agent = store.open(SessionKind::claude, repo.path(), true);
        QTRY_VERIFY_WITH_TIMEOUT(agent->conversation().has_value(), 90000);
        const QString conversation = *agent->conversation();
        AgentTerminalView& view = *TerminalHost::viewOf(*agent);
        TerminalEmulator& screen = *agent->emulator();
        QVERIFY(waitForText(screen, QStringLiteral("for shortcuts"), 90000));
        QTRY_VERIFY_WITH_TIMEOUT(agent->takesPastes(), 30000);

        // A prompt: working, then the write asks.
        type(view, QStringLiteral("Create the file a.txt"));
        pressKey(view, Qt::Key_Return, QStringLiteral("\r"));
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::busy, 60000);
        const auto asks = [&] {
            return screenText(screen).contains(QStringLiteral("Do you want to create a.txt"));
        };
        const qint64 toPermission = delay(asks, [&] { return agent->state() == AgentState::waiting; });
        QVERIFY2(toPermission >= 0, toPermission >= 0 ? "" : qPrintable(story(screen)));
        QTRY_VERIFY_WITH_TIMEOUT(row().endsWith(QStringLiteral("needs permission")), 10000);
        QCOMPARE(notices, QList<bool>{true});
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(window, dark);
            QTest::qWait(500);
            QVERIFY(saveGrab(*window->findChild<SessionsPanel*>(),
                             dark ? "real-claude-dark.png" : "real-claude-light.png"));
        }
        // With the terminal hidden behind the review, the bar asks.
        ReviewState::of(*model).setIsReviewing(true);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 10000);
        QCOMPARE(bar->text(), QStringLiteral("Claude Code needs permission"));

        // Approved: working again while the turn goes on, then a round.
        QTest::qWait(answerPause);
        QElapsedTimer approval;
        approval.start();
        pressKey(view, Qt::Key_1, QStringLiteral("1"));
        QVERIFY(waitFor([&] { return agent->state() == AgentState::busy; }, 60000));
        const qint64 toWorking = approval.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::idle, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*model).rounds().size(), 1, 60000);
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("alpha\n"));
        QCOMPARE(notices, (QList<bool>{true, false}));

        // A note, typed into the prompt as one paste and submitted, reaches the API word for word; the
        // next round holds only its change.
        // Sent while the tab reads "Waiting for you": the notice and the typing read the same.
        const QString note = QStringLiteral("Add c.txt with the word gamma.");
        const SessionTab tab(agent, QUuid::createUuid(), std::nullopt, 1, true, {});
        QVERIFY2(tab.helpText().endsWith(QStringLiteral(" \u00b7 Waiting for you")),
                 qPrintable(tab.helpText()));
        ReviewOperations::of(*model).sendRequest(note);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Request typed into Claude Code. Check it and press Return to send."));
        QCOMPARE(agent->pending(), std::nullopt);
        QVERIFY(waitForText(screen, note));
        pressKey(view, Qt::Key_Return, QStringLiteral("\r"));
        QTRY_VERIFY_WITH_TIMEOUT(!answeredRequest(2).isEmpty(), 60000);
        const QString arrived = answeredRequest(2);
        QVERIFY2(arrived == note || arrived.endsWith(QLatin1Char('\n') + note), qPrintable(arrived));
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::waiting, 60000);
        QVERIFY(waitForText(screen, QStringLiteral("Do you want to create c.txt")));
        QTest::qWait(answerPause);
        pressKey(view, Qt::Key_1, QStringLiteral("1"));
        const bool recorded = waitFor([&] { return ReviewState::of(*model).rounds().size() == 2; }, 60000);
        QVERIFY2(recorded, recorded ? "" : qPrintable(story(screen)));
        const QList<Round> rounds = ReviewState::of(*model).rounds();
        QCOMPARE(
            repo.git({QStringLiteral("diff"), QStringLiteral("--name-only"), rounds[0].tree, rounds[1].tree})
                .trimmed(),
            QStringLiteral("c.txt"));

        // Declined: Claude runs no hook, yet it waits for the user, and a held note is typed.
        ReviewOperations::of(*model).sendRequest(QStringLiteral("Write d.txt please."));
        QVERIFY(waitForText(screen, QStringLiteral("Write d.txt please.")));
        pressKey(view, Qt::Key_Return, QStringLiteral("\r"));
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::waiting, 60000);
        QVERIFY(waitForText(screen, QStringLiteral("Do you want to create d.txt")));
        const QString held = QStringLiteral("Tell a long story.");
        ReviewOperations::of(*model).sendRequest(held);
        QCOMPARE(agent->pending(), std::optional<QString>(held));
        QTest::qWait(answerPause);
        QElapsedTimer decline;
        decline.start();
        pressKey(view, Qt::Key_Escape, QStringLiteral("\x1b"));
        QVERIFY(waitFor([&] { return agent->state() == AgentState::idle; }, 60000));
        const qint64 toWaitingForYou = decline.elapsed();
        QVERIFY(bar->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(agent->pending(), std::nullopt, 30000);
        QVERIFY(waitForText(screen, held));
        QVERIFY(!repo.exists(QStringLiteral("d.txt")));

        // Interrupted mid-turn: not working, and Claude's restored prompt holds the next request back.
        pressKey(view, Qt::Key_Return, QStringLiteral("\r"));
        QTRY_VERIFY_WITH_TIMEOUT(!answeredRequest(5).isEmpty(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::busy, 60000);
        pressKey(view, Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::idle, 60000);
        const QString after = QStringLiteral("After the interrupt.");
        ReviewOperations::of(*model).sendRequest(after);
        QTest::qWait(1500); // ticks of the activity timer that would type it
        QCOMPARE(agent->pending(), std::optional<QString>(after));
        QVERIFY(!screenText(screen).contains(after));

        qInfo("question -> Needs permission: %lld ms; approval -> Working: %lld ms; "
              "decline -> Waiting for you: %lld ms",
              toPermission, toWorking, toWaitingForYou);

        // Quit: nothing of the session is left.
        SessionRegistry::shared().stopAll();
        QTRY_VERIFY_WITH_TIMEOUT(SessionRegistry::shared().running.isEmpty(), 30000);
        const QString server = QString::number(api->processId());
        const auto agentsLeft = [&] {
            QStringList left = childProcesses();
            left.removeAll(server);
            return left;
        };
        QTRY_VERIFY_WITH_TIMEOUT(agentsLeft().isEmpty(), 30000);

        // Restarted, the saved session resumes its conversation.
        SessionStore restored(store.root());
        QCOMPARE(restored.sessions().size(), 1);
        const auto again = restored.sessions().first();
        QCOMPARE(again->conversation(), std::optional<QString>(conversation));
        TerminalHost::viewOf(*again);
        again->restart();
        const bool resumed = waitForText(*again->emulator(), QStringLiteral("Added c.txt."), 90000);
        QVERIFY2(resumed, resumed ? "" : qPrintable(story(*again->emulator())));

        // Killed outright: the session ends without working on, leaves nothing running, and keeps its
        // conversation to resume.
        const QStringList agents = agentsLeft();
        QVERIFY2(!agents.isEmpty(), "no Claude Code process to kill");
        for (const QString& pid : std::as_const(agents))
            ::kill(pid.toInt(), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!again->runState().isRunning(), 30000);
        QCOMPARE(again->runState().value, TerminalSession::RunState::Case::exited);
        QVERIFY(again->state() != AgentState::busy);
        QTRY_VERIFY_WITH_TIMEOUT(agentsLeft().isEmpty(), 30000);
        SessionStore afterKill(store.root());
        QCOMPARE(afterKill.sessions().size(), 1);
        QCOMPARE(afterKill.sessions().first()->conversation(), std::optional<QString>(conversation));
        again->restart();
        const bool resumedAgain = waitForText(*again->emulator(), QStringLiteral("Added c.txt."), 90000);
        QVERIFY2(resumedAgain, resumedAgain ? "" : qPrintable(story(*again->emulator())));
        again->stop();

        delete window;
        QCoreApplication::processEvents();
        FrontRepository::shared().setModel(nullptr);
    }

    void cleanupTestCase() {
        if (api) {
            api->terminate();
            api->waitForFinished(10000);
        }
    }
};

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    corvask::testing::isolate();
    corvask::ControlRimStyle::install();
    corvask::RepositoryRegistry::shared().setSessionsFactory(corvask::StoreSessionAccess::factory());
    qputenv("QTEST_FUNCTION_TIMEOUT", "900000");
    RealClaudeTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    QCoreApplication::sendPostedEvents();
    corvask::PtyShutdown::endAll();
    corvask::drainPools();
    return failures;
}

#include "test_real_claude.moc"
