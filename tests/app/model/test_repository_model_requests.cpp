/*
 * Checks how a RepositoryModel picks an agent session for a request and whether the text is typed
 * at once or held. Scripted sessions stand in for terminals: a test sets their fields, calls the
 * model, then reads what was typed, what is pending, which session is selected and which notice
 * OperationStatus shows. The same sessions feed the questions asked of ReviewState, such as
 * request targets and agent states. The model and its sessions are new for each test, while the
 * repository on disk is shared, so whatever a test leaves there has to be undone.
 */
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "scripted_sessions.h"
#include "support/isolation.h"
#include "support/preference_waits.h"
#include "support/review_state_writer.h"

#include "app/model/preferences.h"
#include "kit/review/agent_request.h"
#include "kit/review/review_record.h"

#include <QSettings>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Kind = SessionAccess::Kind;
using Readiness = SessionAccess::Readiness;

// Compared as whole strings, so a change of wording in the model must be made here too.
const QString typedNotice =
    QStringLiteral("Request typed into Claude Code. Check it and press Return to send.");
const QString workingNotice =
    QStringLiteral("Claude Code is working. The request goes in when it is waiting for you.");

} // namespace

class RepositoryModelRequestsTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;
    TempRepo repo;
    std::unique_ptr<RepositoryModel> model;
    // Borrowed: ownership passes to the model in init, so this must not be used once the model has
    // been reset.
    ScriptedSessions* sessions = nullptr;

  private Q_SLOTS:
    void initTestCase() { repo.commitFile(QStringLiteral("a.txt"), "a\n"); }

    void init() {
        model = makeModel(repo.path(), watchers);
        auto scripted = std::make_unique<ScriptedSessions>();
        // Taken before the move, which leaves scripted empty.
        sessions = scripted.get();
        model->setSessions(std::move(scripted));
    }

    void cleanup() {
        model.reset();
        // The repository outlives the test, so an empty record is saved to keep notes and arrivals
        // from reaching the next one. This comes after the reset, when the model can no longer
        // work with the old record.
        ReviewStore(repo.path()).save({});
    }

    // Text is typed at once only in the rows where the agent is running from the start, idle, has
    // an empty prompt and takes pastes. Each other row breaks one of these conditions and expects
    // the request to be held, with a notice that gives the reason.
    void noticesBySessionAndReadiness_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("startsRunning");
        QTest::addColumn<bool>("unsentInput");
        QTest::addColumn<bool>("takesPastes");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("idle Claude Code") << int(Kind::claude) << int(AgentState::idle) << true << true
                                          << false << true << true << typedNotice;
        QTest::newRow("working") << int(Kind::claude) << int(AgentState::busy) << true << true << false
                                 << true << false << workingNotice;
        // An agent asking for permission is not at its prompt, so the request is held just as for
        // a busy one, with the same notice.
        QTest::newRow("waiting for permission") << int(Kind::claude) << int(AgentState::waiting) << true
                                                << true << false << true << false << workingNotice;
        QTest::newRow("text in the prompt")
            << int(Kind::claude) << int(AgentState::idle) << true << true << true << true << false
            << QStringLiteral(
                   "Claude Code's input has text you have not sent. The request waits until it is empty.");
        QTest::newRow("Codex") << int(Kind::codex) << int(AgentState::idle) << true << true << false << true
                               << true
                               << QStringLiteral(
                                      "Request typed into Codex. Check it and press Return to send.");
        // Its tab reads "Waiting for you": the notice does not call it working.
        QTest::newRow("Codex at its prompt without bracketed paste")
            << int(Kind::codex) << int(AgentState::idle) << true << true << false << false << false
            << QStringLiteral("Codex does not take pasted text right now. The request goes in when it does.");
        // The state says idle, but the session had to be started for this request, and a
        // just-started agent counts as working. Hence the request is held although nothing else
        // stands in its way.
        QTest::newRow("exited, started again")
            << int(Kind::codex) << int(AgentState::idle) << false << true << false << true << false
            << QStringLiteral("Codex is working. The request goes in when it is "
                              "waiting for you.");
        // Here the start does not leave the session running, which gives the "is starting" notice
        // instead of the "is working" one.
        QTest::newRow("does not start")
            << int(Kind::codex) << int(AgentState::idle) << false << false << false << true << false
            << QStringLiteral("Codex is starting. The request goes in when it is ready.");
    }
    void noticesBySessionAndReadiness() {
        QFETCH(int, kind);
        QFETCH(int, state);
        QFETCH(bool, running);
        QFETCH(bool, startsRunning);
        QFETCH(bool, unsentInput);
        QFETCH(bool, takesPastes);
        QFETCH(bool, typed);
        QFETCH(QString, notice);
        ScriptedSession* shell = sessions->add(idleAgent(Kind::shell, repo.path()));
        ScriptedSession* agent = sessions->add(idleAgent(Kind(kind), repo.path()));
        agent->agentState = AgentState(state);
        agent->running = running;
        agent->startsRunning = startsRunning;
        agent->unsentInput = unsentInput;
        agent->takesPastes = takesPastes;
        // With the shell selected, the model has to pass over the current session and move the
        // selection to the agent.
        sessions->select(repo.path(), shell->id());

        // The text contains the sequence that ends a bracketed paste. Typed as it is, it would
        // close the paste early and the rest would arrive as ordinary key input.
        model->sendRequest(QStringLiteral("look\x1b[201~ at this"));
        QCOMPARE(OperationStatus::of(*model).notice(), notice);
        QCOMPARE(sessions->selected.value(repo.path()), agent->id());
        // A running session is not started again; a stopped one is started exactly once.
        QCOMPARE(agent->starts, running ? QList<bool>{} : QList<bool>{false});
        QVERIFY(sessions->opened.isEmpty());
        QCOMPARE(agent->typed.size(), typed ? 1 : 0);
        // A request is either typed or pending, so it is neither lost nor entered twice.
        QCOMPARE(agent->pending.has_value(), !typed);
        // The escape character is dropped while the harmless "[201~" after it stays as plain text.
        // The only real markers left are the pair that wraps the whole request.
        if (typed) QCOMPARE(agent->typed.first(), QStringLiteral("\x1b[200~look[201~ at this\x1b[201~"));
    }

    void withoutAnAgentANewClaudeCodeSessionHoldsTheRequest() {
        sessions->add(idleAgent(Kind::shell, repo.path()));
        model->sendRequest(QStringLiteral("first"));
        QCOMPARE(sessions->opened.size(), 1);
        ScriptedSession* opened = sessions->opened.first();
        QCOMPARE(opened->kind(), Kind::claude);
        QCOMPARE(opened->worktree(), repo.path());
        QVERIFY(opened->isRunning());
        QCOMPARE(sessions->selected.value(repo.path()), opened->id());
        // A just-started agent counts as working.
        QCOMPARE(OperationStatus::of(*model).notice(), workingNotice);
        // The session opened for the first request is used again, and the second text joins the
        // pending one after a blank line instead of replacing it.
        model->sendRequest(QStringLiteral("second"));
        QCOMPARE(sessions->opened.size(), 1);
        QCOMPARE(opened->pending, QStringLiteral("first\n\nsecond"));
        QCOMPARE(OperationStatus::of(*model).notice(), workingNotice);
    }

    void theTargetIsUsedAsGiven() {
        ScriptedSession* agent = sessions->add(idleAgent(Kind::claude, repo.path()));
        ScriptedSession* target = sessions->add(idleAgent(Kind::codex, std::nullopt));
        // An explicit target wins over the worktree's own Claude Code session, even though this
        // one belongs to no worktree, and it becomes the selected session here.
        model->sendRequest(QStringLiteral("x"), nullptr, target);
        QCOMPARE(target->typed.size(), 1);
        QVERIFY(agent->typed.isEmpty());
        QCOMPARE(sessions->selected.value(repo.path()), target->id());
    }

    void aSelectionGoesFencedAndCleanToAnotherSession() {
        ScriptedSession* only = sessions->add(idleAgent(Kind::claude, repo.path()));
        sessions->select(repo.path(), only->id());
        // A selection of nothing but white space counts as none: no session is opened and no
        // notice appears.
        only->selection = QStringLiteral("  \n\t");
        QCOMPARE(ReviewState::of(*model).terminalSelection(), std::nullopt);
        model->sendSelectionToAgent();
        QVERIFY(sessions->opened.isEmpty());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);

        // Holds three things that must not reach the prompt: an escape character, a carriage
        // return and U+009B, the one-character form of escape plus "[". Cleaning leaves
        // "out[201~put" and a newline; the fence then adds its own newline, which gives the empty
        // line before the closing backticks.
        only->selection = QStringLiteral("out\x1b[201~put\r\n\x9b");
        // The selection is reported raw; cleaning takes place when it is sent.
        QCOMPARE(ReviewState::of(*model).terminalSelection(), only->selection);
        model->sendSelectionToAgent();
        // The session the text was selected in is not a target for it. As it is the only agent, a
        // new Claude Code session is opened, and the text is pending there because that session
        // has just started.
        QVERIFY(only->typed.isEmpty());
        QVERIFY(!only->pending);
        QCOMPARE(sessions->opened.size(), 1);
        ScriptedSession* opened = sessions->opened.first();
        QCOMPARE(opened->kind(), Kind::claude);
        QCOMPARE(opened->pending, QStringLiteral("```\nout[201~put\n\n```\n"));
        QCOMPARE(OperationStatus::of(*model).notice(), workingNotice);

        only->running = false; // a session that is not running has no selection to send
        QCOMPARE(ReviewState::of(*model).terminalSelection(), std::nullopt);
    }

    void openNotesAreSentAndBecomeRequested() {
        const QString here = repo.path();
        ReviewRecord record;
        // The order matters: the checks below find the notes by index. Only 0 and 3 are both open
        // and in this worktree, so only these two are sent and become requested.
        record.notes = {
            testNote(here, QStringLiteral("a.txt"), QStringLiteral("first open"), ReviewNote::Status::open),
            testNote(here, QStringLiteral("a.txt"), QStringLiteral("being checked"),
                     ReviewNote::Status::verifying),
            testNote(QStringLiteral("/elsewhere"), QStringLiteral("a.txt"), QStringLiteral("other worktree"),
                     ReviewNote::Status::open),
            testNote(here, QStringLiteral("a.txt"), QStringLiteral("second open"), ReviewNote::Status::open)};
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        QVERIFY(testing::writeSetting(QStringLiteral("requestAddendum"), QStringLiteral("Run the tests.")));
        ScriptedSession* agent = sessions->add(idleAgent(Kind::claude, here));

        model->sendOpenNotes();
        // Undone before the checks, because a failing check returns from the test at once and
        // would leave the addendum set for later tests.
        QVERIFY(testing::writeSetting(QStringLiteral("requestAddendum"), QVariant()));
        QCOMPARE(agent->typed.size(), 1);
        const QString text = agent->typed.first();
        QVERIFY(text.contains(QStringLiteral("first open")));
        QVERIFY(text.contains(QStringLiteral("second open")));
        QVERIFY(!text.contains(QStringLiteral("being checked")));
        QVERIFY(!text.contains(QStringLiteral("other worktree")));
        QVERIFY(text.contains(QStringLiteral("Run the tests.")));
        QCOMPARE(OperationStatus::of(*model).notice(), typedNotice);
        // The record is saved in the background, so the test waits for the save to end before it
        // reads the store.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        // Read from disk through a new store, so the statuses are shown to be saved and not just
        // changed in memory.
        const QList<ReviewNote> saved = ReviewStore(here).load().notes;
        QCOMPARE(saved.at(0).status, ReviewNote::Status::requested);
        QCOMPARE(saved.at(1).status, ReviewNote::Status::verifying);
        QCOMPARE(saved.at(2).status, ReviewNote::Status::open);
        QCOMPARE(saved.at(3).status, ReviewNote::Status::requested);

        // Sent again while held: every note is in the text, only open ones change, none is open now.
        agent->agentState = AgentState::busy;
        // Takes notes 0 and 1, by now requested and verifying. Unlike sendOpenNotes, this sends
        // the notes it is given whatever their status.
        model->sendNotes(ReviewState::of(*model).record().notes.mid(0, 2));
        QVERIFY(agent->pending->contains(QStringLiteral("being checked")));
        QCOMPARE(ReviewState::of(*model).record().notes.at(1).status, ReviewNote::Status::verifying);

        // Without this the notice of the last send would still show, and the check that an empty
        // list posts nothing would fail.
        OperationStatus::of(*model).dismissNotice();
        model->sendNotes({});
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(agent->typed.size(), 1);
    }

    void mentioningAFile_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("typedAtOnce");
        QTest::newRow("idle") << int(AgentState::idle) << true;
        QTest::newRow("busy") << int(AgentState::busy) << false;
        QTest::newRow("waiting") << int(AgentState::waiting) << false;
    }
    void mentioningAFile() {
        QFETCH(int, state);
        QFETCH(bool, typedAtOnce);
        ScriptedSession* agent = sessions->add(idleAgent(Kind::claude, repo.path()));
        agent->agentState = AgentState(state);
        agent->unsentInput = true; // forced: typed even over what the user typed
        model->mentionInAgent(QStringLiteral("src/a b.txt"));
        QCOMPARE(sessions->selected.value(repo.path()), agent->id());
        if (typedAtOnce) {
            // The path goes in unquoted despite its space, and the space after it separates the
            // mention from what the user types next.
            QCOMPARE(agent->typed, QStringList{QStringLiteral("\x1b[200~@src/a b.txt \x1b[201~")});
            QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        } else {
            // Pending text carries no paste markers; they are present only in what is actually
            // typed.
            QCOMPARE(agent->pending, QStringLiteral("@src/a b.txt "));
            QCOMPARE(OperationStatus::of(*model).notice(), workingNotice);
        }
    }

    void requestTargetsPutTheAgentFirst() {
        const QString here = repo.path();
        ScriptedSession* plainShell = sessions->add(idleAgent(Kind::shell, here));
        ScriptedSession* sharedCodex = sessions->add(idleAgent(Kind::codex, std::nullopt));
        ScriptedSession* elsewhere = sessions->add(idleAgent(Kind::claude, QStringLiteral("/elsewhere")));
        ScriptedSession* claudeShell = sessions->add(idleAgent(Kind::shell, here));
        claudeShell->claudeInside = true;
        ScriptedSession* stoppedClaude = sessions->add(std::make_unique<ScriptedSession>(Kind::claude, here));
        sessions->select(here, stoppedClaude->id());
        Q_UNUSED(plainShell);
        Q_UNUSED(elsewhere);

        // The selected session comes first although it was added last; the others keep the order
        // they were added in. The plain shell hosts no agent and the session in /elsewhere belongs
        // to another worktree, so both are left out.
        const QList<SessionAccess::Session*> expected{stoppedClaude, sharedCodex, claudeShell};
        QCOMPARE(ReviewState::of(*model).requestTargets(), expected);
        claudeShell->running = false; // a shell counts only while Claude Code runs in it
        QCOMPARE(ReviewState::of(*model).requestTargets(),
                 (QList<SessionAccess::Session*>{stoppedClaude, sharedCodex}));
    }

    // With no session to copy, the new one is a shell in this worktree. With the shared Codex
    // session selected, both its kind and its lack of a worktree are taken over, and the new
    // session becomes the selected one.
    void newSessionIsLikeTheActiveOne() {
        model->newSession();
        QCOMPARE(sessions->opened.size(), 1);
        QCOMPARE(sessions->opened.at(0)->kind(), Kind::shell);
        QCOMPARE(sessions->opened.at(0)->worktree(), repo.path());

        ScriptedSession* sharedCodex = sessions->add(idleAgent(Kind::codex, std::nullopt));
        sessions->select(repo.path(), sharedCodex->id());
        model->newSession();
        QCOMPARE(sessions->opened.size(), 2);
        ScriptedSession* opened = sessions->opened.at(1);
        QCOMPARE(opened->kind(), Kind::codex);
        QCOMPARE(opened->worktree(), std::nullopt);
        QCOMPARE(opened->starts, QList<bool>{false});
        QCOMPARE(sessions->selected.value(repo.path()), opened->id());
    }

    void theFirstSessionWaitingForPermissionAnyWorktree() {
        QCOMPARE(ReviewState::of(*model).sessionAwaitingPermission(), nullptr);
        sessions->add(idleAgent(Kind::claude, repo.path()));
        ScriptedSession* first = sessions->add(idleAgent(Kind::codex, QStringLiteral("/elsewhere")));
        first->agentState = AgentState::waiting;
        ScriptedSession* second = sessions->add(idleAgent(Kind::claude, repo.path()));
        second->agentState = AgentState::waiting;
        // The order of adding decides, not the worktree: the session in /elsewhere comes before
        // the waiting one in this worktree.
        QCOMPARE(ReviewState::of(*model).sessionAwaitingPermission(), first);
    }

    // Only the worktree's own sessions that take requests count, and a waiting one over a busy one.
    void theWorktreesAgentStateIsItsMostUrgent() {
        const QString here = repo.path();
        QCOMPARE(ReviewState::of(*model).worktreeAgentState(here), std::nullopt);
        sessions->add(idleAgent(Kind::codex, std::nullopt))->agentState = AgentState::waiting;
        sessions->add(idleAgent(Kind::claude, QStringLiteral("/elsewhere")))->agentState =
            AgentState::waiting;
        ScriptedSession* shell = sessions->add(idleAgent(Kind::shell, here));
        shell->agentState = AgentState::waiting; // a plain shell hosts no agent
        ScriptedSession* agent = sessions->add(idleAgent(Kind::claude, here));
        // Four sessions exist, yet there is no state: the first three do not count, and an idle
        // agent is reported as no state at all.
        QCOMPARE(ReviewState::of(*model).worktreeAgentState(here), std::nullopt);
        agent->agentState = AgentState::busy;
        QCOMPARE(ReviewState::of(*model).worktreeAgentState(here), AgentState::busy);
        // Claude Code now runs in the shell, so its waiting state counts and outranks the busy
        // agent.
        shell->claudeInside = true;
        QCOMPARE(ReviewState::of(*model).worktreeAgentState(here), AgentState::waiting);
        // The agent's state is still busy here, but a stopped session does not count, and the
        // shell is idle.
        agent->running = false;
        shell->agentState = AgentState::idle;
        QCOMPARE(ReviewState::of(*model).worktreeAgentState(here), std::nullopt);
    }

    void aWorkingAgentBlocksDiscard() {
        QVERIFY(!ReviewState::of(*model).isAgentWorking());
        // A session without a worktree counts here, while worktreeAgentState ignores it.
        ScriptedSession* agent = sessions->add(idleAgent(Kind::codex, std::nullopt));
        QVERIFY(!ReviewState::of(*model).isAgentWorking());
        agent->agentState = AgentState::busy;
        QVERIFY(ReviewState::of(*model).isAgentWorking());
    }

    void theAgentFinishedHandlerHoldsTheModelWeakly() {
        run(model->start());
        repo.write(QStringLiteral("a.txt"), "changed\n");
        // A copy, because the sessions belong to the model and the handler is called once more
        // after the reset.
        auto handler = sessions->onAgentFinished;
        handler(repo.path());
        // The arrival is not recorded when the handler returns; it appears later, while the event
        // loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(ReviewState::of(*model).record().arrival(repo.path()).has_value(), 60000);
        settle(*model);
        model.reset();
        handler(std::nullopt); // the model is gone: nothing happens
        // The other tests use the same repository, so the changed file is restored and the ref for
        // round 1 is deleted.
        repo.git({QStringLiteral("checkout"), QStringLiteral("a.txt")});
        repo.git({QStringLiteral("update-ref"), QStringLiteral("-d"),
                  Repository::roundsRefPrefix(repo.path()) + QStringLiteral("1")});
    }
};

CORVASK_TEST_MAIN(RepositoryModelRequestsTest)
#include "test_repository_model_requests.moc"
