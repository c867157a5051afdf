/*
 * Checks when the permission bar shows, what it says and where a click on it leads. The tests put
 * a scripted agent into a model, open the review and hide the terminal through WindowPresentation,
 * then read the bar back through its visibility, its session and its text. Some build the bar
 * before these states change and others after, so both its first reading and its reaction to later
 * changes are covered. The click test goes through the shared registry and a session store,
 * because the click has to end in a selected worktree and tab.
 */
#include "app/model/model_fixture.h"
#include "app/model/repository_registry.h"
#include "app/model/scripted_sessions.h"
#include "app/model/window_presentation.h"
#include "app/sessions/session_store.h"
#include "app/shell/permission_bar.h"
#include "app/ui/tokens.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QDir>

using namespace corvask;
using namespace corvask::testing;
using Kind = SessionAccess::Kind;

namespace {

// Gives the model scripted sessions: one agent of the kind in the worktree, waiting for permission.
ScriptedSession* giveWaitingAgent(RepositoryModel& model, Kind kind, const QString& worktree) {
    auto sessions = std::make_unique<ScriptedSessions>();
    ScriptedSession* agent = sessions->add(idleAgent(kind, worktree));
    agent->agentState = AgentState::waiting;
    // Ownership moves to the model here, so the agent is set up first. The raw pointer handed back
    // is good only while the model keeps these sessions.
    model.setSessions(std::move(sessions));
    return agent;
}

} // namespace

// QTest runs the slots on one object, so the watchers are shared by the tests, while each test
// makes its own repository and model.
class PermissionBarTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    void showsOnlyWhileReviewHidesTheTerminalAndAnAgentWaits_data() {
        QTest::addColumn<bool>("reviewing");
        QTest::addColumn<bool>("hidesTerminal");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("all three") << true << true << true << true;
        QTest::newRow("terminal shows the prompt itself") << true << false << true << false;
        QTest::newRow("no agent waits") << true << true << false << false;
        QTest::newRow("review closed") << false << false << true << false;
    }
    void showsOnlyWhileReviewHidesTheTerminalAndAnAgentWaits() {
        QFETCH(bool, reviewing);
        QFETCH(bool, hidesTerminal);
        QFETCH(bool, waiting);
        QFETCH(bool, shown);
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        ScriptedSession* agent = giveWaitingAgent(*model, Kind::claude, testing::selectedWorktree(*model));
        // Busy replaces waiting before the bar exists, so this row tests the state the bar finds,
        // not a change it is told of.
        if (!waiting) agent->agentState = AgentState::busy;
        PermissionBar bar(model.get());
        // Both switches come after the bar is built, so it has to react to them. A bar that looked
        // only at construction would fail the first row.
        testing::setReviewing(*model, reviewing);
        WindowPresentation::of(*model)->setHidesTerminal(hidesTerminal);
        QCOMPARE(!bar.isHidden(), shown);
        QCOMPARE(bar.session().has_value(), shown);
        // The id is read only in the shown case, since the optional is empty in the others.
        if (shown) QCOMPARE(bar.session()->id, agent->id());
    }

    void namesTheAgent_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("claude") << int(Kind::claude) << QStringLiteral("Claude Code needs permission");
        QTest::newRow("codex") << int(Kind::codex) << QStringLiteral("Codex needs permission");
        QTest::newRow("shell") << int(Kind::shell) << QStringLiteral("Shell needs permission");
    }
    void namesTheAgent() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        // A shell waits only while Claude Code runs in it.
        giveWaitingAgent(*model, Kind(kind), testing::selectedWorktree(*model))->claudeInside = true;
        testing::setReviewing(*model, true);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        PermissionBar bar(model.get());
        QCOMPARE(bar.text(), text);
    }

    void aClickAnywhereShowsTheSessionInItsWorktree() {
        Linked linked;
        // The factory goes in before the registry is asked for the model, since the cast below
        // relies on the model's sessions being of the type it makes.
        RepositoryRegistry::shared().setSessionsFactory(StoreWithScriptedSessions::factory());
        RepositoryModel* model = RepositoryRegistry::shared().model(linked.repo.path());
        run(model->start());
        // A session of the store in the linked worktree, whose agent the script says waits.
        auto* sessions = static_cast<StoreWithScriptedSessions*>(model->sessions());
        const SessionStore::SessionPointer codex = sessions->store().open(Kind::codex, linked.linked, false);
        // The scripted session carries the id of the store's session, which ties the waiting agent
        // to the tab the click should select.
        ScriptedSession* agent = sessions->scripted.add(
            std::make_unique<ScriptedSession>(Kind::codex, linked.linked, codex->id()));
        agent->running = true;
        agent->agentState = AgentState::waiting;
        testing::setReviewing(*model, true);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        QWidget column;
        column.resize(600, 40);
        auto* bar = new PermissionBar(model, &column);
        // The bar spans the column's 600 pixels, so the click below lands at x = 340.
        bar->setGeometry(0, 0, 600, bar->sizeHint().height());
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QVERIFY(bar->isVisible());
        // The empty middle of the bar, between the texts.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2 + 40, bar->height() / 2));
        // The router: the session's worktree, its tab, and the terminal back.
        QTRY_COMPARE_WITH_TIMEOUT(testing::selectedWorktree(*model), linked.linked, 20000);
        // The selection is looked up by worktree, so this checks the tab chosen there, not just
        // that the worktree changed.
        QCOMPARE(SessionStore::of(*model).selected().value(linked.linked), codex->id());
        QVERIFY(!WindowPresentation::of(*model)->hidesTerminal());
        QVERIFY(!bar->isVisible());
        settle(*model);
    }

    void grabsInLightAndDark() {
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        giveWaitingAgent(*model, Kind::claude, testing::selectedWorktree(*model));
        testing::setReviewing(*model, true);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        QDir().mkpath(folder);
        // The appearance is forced on the parent before the bar is made in it. Two passes leave
        // two images, one light and one dark.
        for (const bool dark : {false, true}) {
            QWidget column;
            Tokens::forceAppearance(&column, dark);
            auto* bar = new PermissionBar(model.get(), &column);
            column.resize(560, bar->sizeHint().height());
            bar->resize(column.size());
            column.show();
            QVERIFY(QTest::qWaitForWindowExposed(&column));
            QVERIFY(column.grab().save(folder +
                                       QStringLiteral("/permission-bar-%1.png")
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(PermissionBarTest)
#include "test_permission_bar.moc"
