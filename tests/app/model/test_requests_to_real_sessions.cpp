#include "app/model/model_fixture.h"
#include "app/model/operation_status.h"
#include "app/model/repository_registry.h"
#include "app/model/review_state.h"
#include "app/sessions/session_body.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/tokens.h"
#include "kit/json/uuid_text.h"
#include "kit/review/review_record.h"
#include "support/artefacts.h"
#include "support/review_state_writer.h"
#include "support/session_helpers.h"
#include "support/terminal_screen.h"

#include <QJsonArray>
#include <csignal>

using namespace corvask;
using namespace corvask::testing;

// The repository model's requests to real sessions of bash and of the stub agents on our
// pseudo-terminals, through the session store the program gives it.
QString workDir;

namespace {

constexpr int hang = 60000; // only against a hang

QString idOf(const TerminalSession& session) {
    return UuidText::format(session.id());
}

// What the session's stub logged under `key`, in the session's folder.
QStringList logged(const TerminalSession& session, const QString& key) {
    QStringList found;
    for (const QJsonObject& entry : stubLog(session.directory(), idOf(session)))
        if (entry.contains(key)) found << entry.value(key).toVariant().toString();
    return found;
}

SessionStore& storeOf(RepositoryModel& model) {
    return dynamic_cast<StoreSessionAccess&>(*model.sessions()).store();
}

} // namespace

class RequestsToRealSessionsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Models live on as in the program: an agent's finish still records its round after a test.
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }

    void cleanup() {
        // Fake clocks read the test's locals, which are gone now.
        for (const auto& session : SessionRegistry::shared().running)
            session->setClock({});
        SessionRegistry::shared().stopAll();
        QVERIFY(SessionRegistry::shared().running.isEmpty());
    }

    // Claude Code killed inside a shell reports no end: the shell is a shell again by its process, a
    // request held for that Claude stays out of the shell's prompt, and the notes sent next go to a
    // Claude Code session of their own rather than into bash, where Return would run their lines.
    void aKilledClaudeLeavesABareShell() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        SessionStore& store = storeOf(*model);
        const auto shell = store.open(SessionKind::shell, repo.path(), true);
        TerminalEmulator& screen = shell->screen();
        QVERIFY2(waitForText(screen, QStringLiteral("READY>"), hang), qPrintable(screenText(screen)));
        stubCommand(repo.path(), idOf(*shell), "hook SessionStart conv-1");
        stubCommand(repo.path(), idOf(*shell), "hook UserPromptSubmit");
        screen.write("claude\r");
        QTRY_COMPARE_WITH_TIMEOUT(shell->state(), AgentState::busy, hang);
        QVERIFY(shell->hostsAgent());

        const QString marker = QStringLiteral("ran-from-the-request");
        ReviewRecord record;
        record.notes = {testNote(repo.path(), QStringLiteral("a.txt"), QStringLiteral("touch ") + marker)};
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        model->sendOpenNotes();
        QCOMPARE(OperationStatus::of(*model).notice(),
                 std::optional<QString>(
                     QStringLiteral("Shell is working. The request goes in when it is waiting for you.")));
        QVERIFY(shell->pending());

        const int stub = logged(*shell, QStringLiteral("pid")).last().toInt();
        QCOMPARE(::kill(stub, SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!shell->hostsAgent(), hang);
        QVERIFY(!shell->hostsClaude());
        QCOMPARE(shell->state(), AgentState::unknown);
        QVERIFY(shell->runState().isRunning());
        QCOMPARE(shell->readiness(), TerminalSession::Readiness::notRunning);
        shell->checkActivity();
        QVERIFY(shell->pending());
        SessionBody body(*model, store, shell, true, false, {});
        QCOMPARE(body.requestText(),
                 QStringLiteral("A request is waiting: Claude Code no longer runs in this shell."));
        body.resize(520, 300);
        body.show();
        QWidget* bar = body.findChild<QWidget*>(QStringLiteral("requestBar"));
        QVERIFY(bar);
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&body, dark);
            QCoreApplication::processEvents();
            QVERIFY(saveGrab(*bar, dark ? QStringLiteral("request-bar-bare-shell-dark.png")
                                        : QStringLiteral("request-bar-bare-shell-light.png")));
        }
        QVERIFY(!shell->send(QStringLiteral("forced"), true));

        record = ReviewState::of(*model).record();
        record.notes.append(
            testNote(repo.path(), QStringLiteral("a.txt"), QStringLiteral("touch ") + marker));
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        model->sendOpenNotes();
        QCOMPARE(store.sessions().size(), 2);
        const auto claude = store.sessions().last();
        QCOMPARE(claude->kind(), SessionKind::claude);
        QCOMPARE(store.selected().value(repo.path()), claude->id());
        QVERIFY(claude->runState().isRunning());
        QVERIFY(claude->pending() && claude->pending()->contains(marker));
        QVERIFY(OperationStatus::of(*model).notice() &&
                OperationStatus::of(*model).notice()->startsWith(QStringLiteral("Claude Code ")));

        // Return in the shell runs nothing of the request.
        screen.write("\recho \"checked $((6 * 7))\"\r");
        QVERIFY2(waitForText(screen, QStringLiteral("checked 42"), hang), qPrintable(screenText(screen)));
        QVERIFY2(!screenText(screen).contains(marker), qPrintable(screenText(screen)));
        QVERIFY(!QFile::exists(repo.path() + QLatin1Char('/') + marker));
    }

    // Codex at its prompt after a turn: what it draws as the turn ends follows the turn's report and is
    // no work. At the moment of sending, the tab reads "Waiting for you", and the notice and the typing
    // read the same.
    void aRequestToCodexAtItsPromptIsTypedAtOnce() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        const auto codex = storeOf(*model).open(SessionKind::codex, repo.path(), false);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        codex->setClock([now] { return now; });
        codex->start(false);
        TerminalEmulator& screen = codex->screen();
        QVERIFY2(waitForText(screen, QStringLiteral("codex READY"), hang), qPrintable(screenText(screen)));
        stubCommand(repo.path(), idOf(*codex), "notify thread-1");
        QTRY_COMPARE_WITH_TIMEOUT(codex->state(), AgentState::idle, hang);
        stubCommand(repo.path(), idOf(*codex), "output 1");
        QVERIFY2(waitForText(screen, QStringLiteral("line 0"), hang), qPrintable(screenText(screen)));
        QCoreApplication::processEvents();

        const SessionTab tab(codex, QUuid::createUuid(), std::nullopt, 1, true, {});
        QCOMPARE(tab.helpText(), QStringLiteral("Codex \u00b7 Waiting for you"));
        model->sendRequest(QStringLiteral("please look"));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 std::optional<QString>(
                     QStringLiteral("Request typed into Codex. Check it and press Return to send.")));
        QCOMPARE(codex->pending(), std::nullopt);
        QVERIFY(
            waitFor([&] { return logged(*codex, QStringLiteral("paste")) == QStringList{"please look"}; }));
        QCOMPARE(tab.helpText(), QStringLiteral("Codex \u00b7 Waiting for you"));
    }
};

CORVASK_SESSIONS_TEST_MAIN(RequestsToRealSessionsTest)

#include "test_requests_to_real_sessions.moc"
