/*
 * Drives one agent session through working, waiting for permission, working again and stopped, and
 * checks that the repository window shows each step. Commands sent to the stub agent change the
 * session's state, and the test then polls the permission bar and the first row of the worktree
 * menu. Since those updates arrive through the event loop, most checks are timed waits rather than
 * direct comparisons.
 */
#include "app/model/front_repository.h"
#include "app/model/repository_fixture.h"
#include "app/model/repository_registry.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/permission_bar.h"
#include "app/shell/repository_toolbar.h"
#include "app/shell/repository_window.h"
#include "app/shell/shell_fakes.h"
#include "kit/json/uuid_text.h"
#include "support/model_reads.h"
#include "support/registered_model.h"
#include "support/session_helpers.h"

#include <QMenu>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

namespace {

// Reads the menu afresh on each call, so a polling check sees the current texts; separators carry
// no state and are left out.
QStringList rows(const RepositoryToolbar& toolbar) {
    QStringList texts;
    for (QAction* action : toolbar.worktreeMenu()->actions())
        if (!action->isSeparator()) texts << action->text();
    return texts;
}

} // namespace

// The window's views of its agents, fed by a real session store and a stub Claude Code.
class AgentStateViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }
    void init() { shell = std::make_unique<FakeShell>(); }
    // The application object goes first, then events already queued are delivered, and only then
    // is the front model dropped, so the next test starts without one.
    void cleanup() {
        shell.reset();
        QCoreApplication::processEvents();
        FrontRepository::shared().setModel(nullptr);
    }

    // The permission bar and the toolbar's worktree row follow the agent as it starts working, waits for
    // permission and resumes, without any session being added or removed meanwhile.
    void thePermissionBarAndWorktreeRowsFollowTheAgent() {
        // Declared first and so destroyed last, after the window and the model that use the
        // repository.
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Git's per-repository ignore list keeps files with these endings out of the untracked
        // changes without committing a .gitignore.
        repo.write(QStringLiteral(".git/info/exclude"), "*.log\n*.commands\n");
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!WorktreeState::of(*model).selectedPath().isEmpty(), 20000);
        testing::setReviewing(*model, true);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        auto* bar = window.findChild<PermissionBar*>();
        QVERIFY(bar);
        QVERIFY(bar->isHidden());

        const auto agent = SessionStore::of(*model).open(SessionKind::claude, repo.path(), true);
        const QString id = UuidText::format(agent->id());
        // A non-empty log is the sign that the stub is running; no command is sent to it before
        // that.
        QVERIFY(waitFor([&] { return !stubLog(repo.path(), id).isEmpty(); }));
        stubCommand(repo.path(), id, "hook SessionStart conv-1");
        stubCommand(repo.path(), id, "hook UserPromptSubmit");
        QTRY_COMPARE_WITH_TIMEOUT(agent->state(), AgentState::busy, 30000);
        QVERIFY(bar->isHidden());
        // value(0) gives an empty string while the menu has no rows, so the wait retries instead
        // of failing on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(rows(*window.toolbar()).value(0).endsWith(QStringLiteral("working")), 10000);

        stubCommand(repo.path(), id, "hook Notification");
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 30000);
        QCOMPARE(bar->text(), QStringLiteral("Claude Code needs permission"));
        // Compared without a wait: once the bar is visible it must already name the right session.
        QCOMPARE(bar->session()->id, agent->id());
        QTRY_VERIFY_WITH_TIMEOUT(
            rows(*window.toolbar()).value(0).endsWith(QStringLiteral("needs permission")), 10000);

        // The permission granted, the agent runs its tool.
        stubCommand(repo.path(), id, "hook PreToolUse");
        QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(rows(*window.toolbar()).value(0).endsWith(QStringLiteral("working")), 10000);

        agent->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!rows(*window.toolbar()).first().endsWith(QStringLiteral("working")), 30000);
        window.hide();
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(AgentStateViewsTest)
#include "test_agent_state_views.moc"
