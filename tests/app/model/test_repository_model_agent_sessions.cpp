/*
 * Checks how the repository model treats an agent that runs in the same worktree, with a stub
 * process in the agent's place. A test sends the stub commands, waits until the session reports
 * the state they lead to, and only then calls the model, because that state arrives from another
 * process some time later. The outcome is read from the model's error or notice, from the
 * worktree's file and from the request that the session holds as pending. Each test ends by
 * stopping the agent and settling the model.
 */
#include "app/model/commit_selection.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "kit/history/commit.h"
#include "kit/history/commit_operation.h"
#include "kit/history/log_scope.h"
#include "kit/json/uuid_text.h"
#include "kit/review/abbreviating_home.h"
#include "model_fixture.h"
#include "support/session_helpers.h"

#include <QDir>

using namespace corvask;
using namespace corvask::testing;

namespace {
QString workDir;
} // namespace

// The model over the repository's real session store, with a stub Claude Code in the worktree.
class RepositoryModelAgentSessionsTest : public QObject {
    Q_OBJECT

  private:
    // Passed to every model made here. As a member it outlives those models, which are locals of
    // the tests.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // A working agent refuses the discard; one waiting for a permission answer does not. A request
    // made meanwhile is held for it.
    void aWorkingAgentHoldsOffDiscardsAndRequests() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("side")});
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.checkout(QStringLiteral("main"));
        // main has not moved since side was made, so a plain merge would fast-forward. --no-ff
        // forces the merge commit that the request text below depends on.
        repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"),
                  QStringLiteral("-m"), QStringLiteral("Merge side"), QStringLiteral("side")});
        const Commit merge = commitAt(repo, QStringLiteral("HEAD"));
        // The stub keeps its log and commands in the worktree.
        repo.write(QStringLiteral(".git/info/exclude"), "*.log\n*.commands\n");
        // The one change in the worktree, and the one that both discards below are aimed at: the
        // first must leave it, the second must bring back "a".
        repo.write(QStringLiteral("a.txt"), "changed\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());

        const std::shared_ptr<TerminalSession> agent =
            SessionStore::of(*model).open(SessionKind::claude, repo.path(), true);
        const QString id = UuidText::format(agent->id());
        // A first log entry shows that the stub is running, so the commands are sent only after
        // it.
        QVERIFY(waitFor([&] { return !stubLog(repo.path(), id).isEmpty(); }));
        stubCommand(repo.path(), id, "hook SessionStart conv-1");
        stubCommand(repo.path(), id, "hook UserPromptSubmit");
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::busy, 30000);

        // Both are made after the model has started and the agent is busy, so that the checks
        // below cover the discard alone.
        const LoadCounter loads(*model);
        OperationLabels labels(*model);
        run(model->discard(changedFile(*model, QStringLiteral("a.txt")), std::nullopt));
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 QStringLiteral("An agent is working in this worktree. Discard when it has finished."));
        // A refused discard must leave no trace: the file is unchanged, no label was shown,
        // nothing was reloaded and no discard was recorded.
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("changed\n"));
        QVERIFY(labels.shown.isEmpty());
        QCOMPARE(loads.count, 0);
        QVERIFY(ReviewState::of(*model).record().discards.isEmpty());

        // The agent is still busy, so the request is held in pending() and not typed in, and its
        // full text can be compared there. The sentence about the first parent is there because
        // the commit is a merge.
        model->askAgentToApplyCommits(CommitOperation::revert, CommitSelection::one(merge), QStringList());
        QCOMPARE(agent->pending(),
                 QStringLiteral("Please revert commit ") + merge.shortHash() +
                     QStringLiteral(" (\"Merge side\") on main, in the worktree at ") +
                     abbreviatingHome(repo.path(), QDir::homePath()) +
                     QStringLiteral(". It is a merge commit: undo what it brought in, keeping its first "
                                    "parent. Commit it when it is done, and do not push.\n"));

        stubCommand(repo.path(), id, "hook Notification");
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::waiting, 30000);
        // Clears the refusal, so that the empty error after the second discard shows that this one
        // raised none.
        OperationStatus::of(*model).dismissErrorMessage();
        run(model->discard(changedFile(*model, QStringLiteral("a.txt")), std::nullopt));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        // One label for two calls: the refused discard showed none.
        QCOMPARE(labels.shown, QStringList{QStringLiteral("Discard")});
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("a\n"));
        QCOMPARE(ReviewState::of(*model).record().discards.size(), 1);

        // The agent works inside the temporary repository, so it is stopped and the model settled
        // while that folder still exists.
        agent->stop();
        settle(*model);
    }

    // A request's notice says what became of it, by the real agent's state: typed into an agent
    // waiting for the user, held for one that works, waits for permission, or takes no pastes.
    void requestNoticesFollowTheRealAgent_data() {
        // The enum values travel as int and are cast back in the test, as QFETCH has to name the
        // same type as the column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pasteOn");
        QTest::addColumn<QString>("notice");
        const QString typed =
            QStringLiteral("Request typed into Claude Code. Check it and press Return to send.");
        const QString working =
            QStringLiteral("Claude Code is working. The request goes in when it is waiting for you.");
        const QByteArrayList started{"hook SessionStart conv-1"};
        // Idle with pastes on is the state in which a request is typed in at once.
        QTest::newRow("waiting for the user")
            << int(SessionKind::claude) << started + QByteArrayList{"hook Stop"} << int(AgentState::idle)
            << true << typed;
        QTest::newRow("working") << int(SessionKind::claude)
                                 << started + QByteArrayList{"hook UserPromptSubmit"} << int(AgentState::busy)
                                 << true << working;
        // The commands lead through busy to waiting, and the last state counts. The notice is the
        // same as for a busy agent.
        QTest::newRow("waiting for permission")
            << int(SessionKind::claude)
            << started + QByteArrayList{"hook UserPromptSubmit", "hook Notification"}
            << int(AgentState::waiting) << true << working;
        // Its tab reads "Waiting for you": the notice does not call it working.
        QTest::newRow("bracketed paste off")
            << int(SessionKind::claude) << started + QByteArrayList{"hook Stop", "paste-off"}
            << int(AgentState::idle) << false
            << QStringLiteral(
                   "Claude Code does not take pasted text right now. The request goes in when it does.");
        // No commands are needed: this agent is expected to be idle without a hook.
        QTest::newRow("Codex") << int(SessionKind::codex) << QByteArrayList{} << int(AgentState::idle) << true
                               << QStringLiteral(
                                      "Request typed into Codex. Check it and press Return to send.");
    }
    void requestNoticesFollowTheRealAgent() {
        QFETCH(int, kind);
        QFETCH(QByteArrayList, commands);
        QFETCH(int, state);
        QFETCH(bool, pasteOn);
        QFETCH(QString, notice);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral(".git/info/exclude"), "*.log\n*.commands\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const auto agent = SessionStore::of(*model).open(SessionKind(kind), repo.path(), true);
        const QString id = UuidText::format(agent->id());
        QVERIFY(waitFor([&] { return !stubLog(repo.path(), id).isEmpty(); }));
        for (const QByteArray& command : commands)
            stubCommand(repo.path(), id, command);
        // Both waits are needed before the request is sent. The first row and the one with paste
        // off reach the same idle state and differ only in takesPastes(), and a request sent too
        // early would get the notice of a state on the way.
        QTRY_COMPARE_WITH_TIMEOUT(int(agent->state()), state, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(agent->takesPastes(), pasteOn, 30000);

        model->sendRequest(QStringLiteral("look at this"));
        QCOMPARE(OperationStatus::of(*model).notice(), notice);
        // What to expect is taken from the notice: "Request typed" means that nothing is pending,
        // and the other notices mean that the text is held.
        const bool typed = notice.startsWith(QStringLiteral("Request typed"));
        QCOMPARE(agent->pending(), typed ? std::nullopt : std::optional(QStringLiteral("look at this")));
        if (typed)
            QVERIFY(waitFor([&] {
                // The log is read anew on each try, since the paste reaches the stub in its own
                // time. The check for an empty log comes first because last() needs an entry.
                const QList<QJsonObject> log = stubLog(repo.path(), id);
                return !log.isEmpty() &&
                       log.last().value(QStringLiteral("paste")).toString() == "look at this";
            }));
        agent->stop();
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(RepositoryModelAgentSessionsTest)
#include "test_repository_model_agent_sessions.moc"
