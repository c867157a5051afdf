/*
 * Tests the switcher at three depths: its card on invented sessions and folders, the shared panel
 * over real git repositories with running sessions, and the command line of a second process. The
 * card tests go through Card, which sends keys to the view's field and records what the view asks
 * for. The panel test keeps one set of models for its whole length, so its steps depend on the
 * sessions, the selection and the recorded windows that earlier steps left behind. The registry,
 * window opener and panel are shared objects, wired once by initTestCase before the tests run.
 */
#include "app/model/model_fixture.h"
#include "app/model/preferences.h"
#include "app/model/recent_repositories.h"
#include "app/model/repository_registry.h"
#include "app/model/window_opener.h"
#include "app/model/worktree_state.h"
#include "app/platform/single_instance.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/corvask_app.h"
#include "app/shell/notification_router.h"
#include "app/shell/switcher_wiring.h"
#include "app/switcher/switcher_footer.h"
#include "app/switcher/switcher_keys.h"
#include "app/switcher/switcher_list.h"
#include "app/switcher/switcher_panel.h"
#include "app/switcher/switcher_view.h"
#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/session_helpers.h"

#include <QDBusConnection>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

namespace {

using Target = SwitcherRow::Target;
using Group = SwitcherRow::Group;

// The id is fresh on each call, so two entries with the same label are still different targets.
// The state began 300 seconds ago, which makes it five minutes old. The agent flag also picks the
// symbol.
SwitcherSession snapshot(const QString& label, AgentState state, bool agent = true) {
    return {QUuid::createUuid(),
            QUrl::fromLocalFile(QStringLiteral("/src/corvask")),
            QStringLiteral("main"),
            label,
            agent ? QStringLiteral("sparkle") : QStringLiteral("terminal"),
            agent,
            state,
            QDateTime::currentDateTime().addSecs(-300)};
}

// A card with its actions recorded.
struct Card {
    SwitcherKeys keys;
    QList<Target> chosen, started;
    int closes = 0;
    // Declared last so that it is destroyed first: the view works with keys, and its callbacks
    // write to the lists and the counter.
    std::unique_ptr<SwitcherView> view;

    // The callbacks capture this, so a Card has to stay where it was built; a moved one would
    // leave them writing to the old object. Pending events are handled before the constructor
    // returns, so that showing the view is dealt with before the first key arrives.
    Card(const QList<SwitcherSession>& sessions, const QList<QUrl>& recents,
         std::optional<QString> hotKey = QStringLiteral("Meta+Ctrl+Alt+A")) {
        SwitcherView::Actions actions;
        actions.close = [this] { ++closes; };
        actions.choose = [this](const Target& target) { chosen << target; };
        actions.startSession = [this](const Target& target) { started << target; };
        view = std::make_unique<SwitcherView>(sessions, recents, hotKey, actions, keys);
        view->resize(SwitcherPanel::panelWidth, SwitcherPanel::panelHeight);
        view->show();
        QCoreApplication::processEvents();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view->field(), Qt::Key(key), modifiers);
    }
    // Finds current() among the rows by its target, or gives -1 if it is not there. It does not
    // use selected(), which can be unset while the first row still counts as current.
    int index() const {
        for (int i = 0; i < view->rows().size(); ++i)
            if (view->rows()[i].target == view->current()) return i;
        return -1;
    }
};

QList<QUrl> folders(int count) {
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls << QUrl::fromLocalFile(QStringLiteral("/src/project-%1").arg(i));
    return urls;
}

// Relies on the store listing its newest session last. The list must not be empty, since last() on
// an empty QList is invalid.
std::shared_ptr<TerminalSession> newest(RepositoryModel& model) {
    return SessionStore::of(model).sessions().last();
}

} // namespace

class SwitcherPanelTest : public QObject {
    Q_OBJECT

    QStringList opened; // roots the window opener was asked for

  private Q_SLOTS:
    void initTestCase() {
        RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory());
        // Opening a window is replaced by noting its root in opened, so a test can check which one
        // was asked for.
        WindowOpener::shared().captureWindowActions([this](const QString& root) { opened << root; },
                                                    [](const QString&) {});
        // As the program wires it: a chosen session is revealed through the notification router.
        SwitcherPanel::shared().reveal = &NotificationRouter::reveal;
    }
    void init() { opened.clear(); }

    // Two sessions and two folders give rows 0 to 3, sessions first. Up at row 0 stays there; the
    // four Downs reach row 3 on the third press and stay there on the fourth. Two Ups then lead to
    // row 1, a session, and the footer's action text follows the kind of row.
    void arrowsClampAndTypingStartsOver() {
        Card card({snapshot("waits", AgentState::waiting), snapshot("works", AgentState::busy)}, folders(2));
        QCOMPARE(card.index(), 0);
        card.key(Qt::Key_Up);
        QCOMPARE(card.index(), 0);
        card.key(Qt::Key_Down);
        card.key(Qt::Key_Down);
        card.key(Qt::Key_Down);
        card.key(Qt::Key_Down);
        QCOMPARE(card.index(), 3);
        QCOMPARE(card.view->footer()->items()[4], QStringLiteral("Open Repository"));
        card.key(Qt::Key_Up);
        card.key(Qt::Key_Up);
        QCOMPARE(card.view->footer()->items()[4], QStringLiteral("Open Session"));
        card.key(Qt::Key_P); // "project" matches the two folders
        QCOMPARE(card.view->rows().size(), 2);
        // Typing drops the explicit selection, yet the first match is current and Return acts on
        // it.
        QCOMPARE(card.view->selected(), std::nullopt);
        QCOMPARE(card.index(), 0);
        card.key(Qt::Key_Return);
        QCOMPARE(card.chosen, QList<Target>{card.view->rows()[0].target});
        card.key(Qt::Key_Return, Qt::ControlModifier); // no window to catch it: the field's Return
        card.keys.commandReturn();
        // Exactly one entry: Ctrl+Return sent to the field added nothing here, so the single start
        // comes from commandReturn().
        QCOMPARE(card.started, QList<Target>{card.view->rows()[0].target});
        card.key(Qt::Key_Escape);
        QCOMPARE(card.closes, 1);
    }

    // Without rows there is nothing to act on, so Return, Down and commandReturn() must not call
    // an action. In either empty state the footer shrinks to the name and the hot key, or to the
    // name alone when the hot key is nullopt.
    void emptyStatesShowTheQueryAsTyped() {
        Card none({}, {});
        QCOMPARE(none.view->emptyTexts(),
                 (QStringList{"No agents running", "Open a repository to start one."}));
        none.key(Qt::Key_Return);
        none.key(Qt::Key_Down);
        none.keys.commandReturn();
        QVERIFY(none.chosen.isEmpty() && none.started.isEmpty());
        QCOMPARE(none.view->footer()->items(), (QStringList{"corvask", "Meta+Ctrl+Alt+A"}));
        QCOMPARE(none.view->cardHeight(), 56 + 1 + 88 + 1 + 40);

        Card card({snapshot("waits", AgentState::waiting)}, folders(1), std::nullopt);
        // The leading space matters: the message quotes the field's text untouched, although
        // matching trims it.
        QTest::keyClicks(card.view->field(), QStringLiteral(" xyz"));
        QCOMPARE(card.view->emptyTexts(), (QStringList{"No results for \u201c xyz\u201d",
                                                       "Try a repository, branch, or conversation name."}));
        QCOMPARE(card.view->footer()->items(), QStringList{"corvask"});
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(card.view.get(), dark);
            QVERIFY(saveGrab(*card.view, dark ? "switcher-empty-dark.png" : "switcher-empty-light.png"));
        }
        card.view->field()->clear();
        QCOMPARE(card.view->rows().size(), 2);
        QCOMPARE(card.index(), 0);
    }

    // Twelve folders are rows 0 to 11. Eight Downs reach row 8, which still fits without
    // scrolling. Row 9 needs a scroll value of 38, and rows 10 and 11 add 40 each, giving 78 and
    // 118. The twelfth press finds row 11 already current and changes nothing.
    void downPastTheBottomScrollsJustEnough() {
        Card card({}, folders(12));
        QScrollBar* bar = card.view->list()->verticalScrollBar();
        for (int i = 0; i < 8; ++i)
            card.key(Qt::Key_Down);
        QCOMPARE(bar->value(), 0);
        card.key(Qt::Key_Down);
        QCOMPARE(card.index(), 9);
        QCOMPARE(bar->value(), 38);
        card.key(Qt::Key_Down);
        QCOMPARE(bar->value(), 78);
        card.key(Qt::Key_Down);
        card.key(Qt::Key_Down);
        QCOMPARE(card.index(), 11);
        QCOMPARE(bar->value(), 118);
    }

    void placesTheCardAFifthDownTheScreenUnderThePointer() {
        // The result is the area's horizontal centre less 380, and its top plus a fifth of its
        // height, rounded down, less 40. Here 1048 / 5 is 209.6, taken as 209, which gives (580,
        // 201). The second area starts at x = 1920 and shows that its origin is added: (2180,
        // 160).
        QCOMPARE(SwitcherPanel::placement(QRect(0, 32, 1920, 1048)), QPoint(960 - 380, 32 + 209 - 40));
        QCOMPARE(SwitcherPanel::placement(QRect(1920, 0, 1280, 1000)), QPoint(1920 + 640 - 380, 200 - 40));
    }

    // Real repositories with running sessions: gathered in folder-name order, shown, hidden by a
    // second toggle and by another window taking the focus; rows chosen and sessions started.
    void thePanelOverRealModels() {
        QTemporaryDir folder;
        // A temporary folder may be reached through a symbolic link, while git reports resolved
        // paths. The canonical path keeps the later comparisons of path strings valid.
        const QDir parent(QFileInfo(folder.path()).canonicalFilePath());
        QStringList roots;
        // roots and models keep this order, and later steps pick repositories by index: 0 is
        // app10, 1 gamma, 2 app9 and 3 Beta.
        for (const char* name : {"app10", "gamma", "app9", "Beta"}) {
            const QString root = parent.filePath(name);
            QDir().mkpath(root);
            QProcess::execute(QStringLiteral("git"), {"-C", root, "init", "-q", "-b", "main"});
            // The empty commit gives main a starting point from which the feature worktree can
            // branch later.
            QProcess::execute(QStringLiteral("git"),
                              {"-C", root, "commit", "-q", "--allow-empty", "-m", "a"});
            roots << root;
        }
        RepositoryRegistry& registry = RepositoryRegistry::shared();
        QList<RepositoryModel*> models;
        for (const QString& root : roots) {
            models << registry.model(root);
            run(models.last()->start());
        }
        QStringList order;
        for (RepositoryModel* model : SwitcherPanel::ordered(models))
            order << QFileInfo(WorktreeState::of(*model).rootPath()).fileName();
        // Digits compare as numbers and case is ignored; by plain character codes Beta would come
        // first, and app10 before app9.
        QCOMPARE(order, (QStringList{"app9", "app10", "Beta", "gamma"}));

        RepositoryModel& app10 = *models[0];
        RepositoryModel& gamma = *models[1];
        const QString feature = parent.filePath("app10-feature");
        QProcess::execute(QStringLiteral("git"),
                          {"-C", roots[0], "worktree", "add", "-q", "-b", "feature", feature});
        run(app10.reloadWorktrees());
        // One session for each case the later steps need: an agent in a linked worktree, a shell
        // that will host an agent, a plain shell, and an agent tied to no worktree.
        const auto codex = SessionStore::of(app10).open(SessionKind::codex, feature, true);
        const auto host = SessionStore::of(app10).open(SessionKind::shell, roots[0], true);
        const auto shell = SessionStore::of(gamma).open(SessionKind::shell, roots[1], true);
        const auto shared = SessionStore::of(gamma).open(SessionKind::claude, std::nullopt, true);
        QVERIFY(waitFor([&] { return host->runState().isRunning() && shell->runState().isRunning(); }));
        // Needs the shell to be running, hence the wait above. From here on host is a shell by
        // kind but counts as an agent.
        QVERIFY(startClaudeIn(*host));
        QVERIFY(host->hostsAgent());
        RecentRepositories::shared().setUrls({QUrl::fromLocalFile(roots[3]),
                                              QUrl::fromLocalFile(parent.filePath("gone")),
                                              QUrl::fromLocalFile(roots[1])});

        SwitcherPanel& panel = SwitcherPanel::shared();
        panel.toggleSwitcher();
        QVERIFY(panel.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(panel.view()->field()->hasFocus(), 30000);
        // Sessions of app10 before gamma's; of the folders only Beta: one is gone, gamma has sessions.
        QList<QUuid> gathered;
        for (const SwitcherSession& each :
             SwitcherSession::collect(SwitcherPanel::ordered(registry.models())))
            gathered << each.id;
        QCOMPARE(gathered, (QList<QUuid>{codex->id(), host->id(), shell->id(), shared->id()}));
        QCOMPARE(panel.view()->rows().size(), 5);
        QCOMPARE(panel.view()->rows().last().target, Target::forRepository(QUrl::fromLocalFile(roots[3])));
        const QPoint top = panel.window()->pos();
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(panel.view(), dark);
            QVERIFY(saveGrab(*panel.view(), dark ? "switcher-card-dark.png" : "switcher-card-light.png"));
        }
        panel.toggleSwitcher();
        QVERIFY(!panel.isVisible());

        // Another window taking the focus hides it.
        panel.toggleSwitcher();
        // The panel must hold the focus before the other window appears; otherwise there would be
        // no loss of focus to react to.
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == panel.window()->windowHandle(), 30000);
        QCOMPARE(panel.window()->pos(), top);
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), 30000);

        // Choosing a session of another worktree shows that worktree; a folder opens its window.
        panel.toggleSwitcher();
        panel.choose(Target::forSession(codex->id()));
        QVERIFY(!panel.isVisible());
        // choose() hides the panel at once, but the change of worktree finishes later, hence the
        // waits. Once the window has been asked for, the active session can be read without
        // waiting.
        QTRY_COMPARE_WITH_TIMEOUT(WorktreeState::of(app10).selectedPath(), feature, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(opened.contains(roots[0]), 60000); // the window comes last
        QCOMPARE(SessionStore::of(app10).activeSession(feature), codex);
        panel.choose(Target::forRepository(QUrl::fromLocalFile(roots[3])));
        QCOMPARE(opened.last(), roots[3]);

        // The new-session chord through the window: Ctrl+Return and Ctrl with keypad Enter.
        run(app10.selectWorktree(roots[0]));
        const int before = int(SessionStore::of(app10).sessions().size());
        panel.toggleSwitcher();
        panel.view()->setSelected(Target::forSession(codex->id()));
        QTest::keyClick(panel.view()->field(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(!panel.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(int(SessionStore::of(app10).sessions().size()), before + 1, 60000);
        QCOMPARE(newest(app10)->kind(), SessionKind::codex);
        QCOMPARE(newest(app10)->worktree(), std::optional(feature));
        QCOMPARE(WorktreeState::of(app10).selectedPath(), feature);
        panel.toggleSwitcher();
        QTest::keyClick(panel.view()->field(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!panel.isVisible()); // not the chord: the field's own Return chose the row
        // No change is expected, so there is no condition to wait for; the pause gives a wrongly
        // started session time to show up in the count.
        QTest::qWait(100);
        QCOMPARE(int(SessionStore::of(app10).sessions().size()), before + 1);

        // The kind of the new session follows the row.
        const auto startsBeside = [&](RepositoryModel& model, const Target& target) {
            const int count = int(SessionStore::of(model).sessions().size());
            panel.startSession(target);
            return waitFor([&] { return SessionStore::of(model).sessions().size() == count + 1; }, 60000)
                       ? newest(model)
                       : nullptr;
        };
        // host was opened as a shell, yet the agent running in it decides the kind of the new
        // session. A plain shell leads to another shell.
        const auto fromHost = startsBeside(app10, Target::forSession(host->id()));
        QVERIFY(fromHost);
        QCOMPARE(fromHost->kind(), SessionKind::claude);
        QCOMPARE(fromHost->worktree(), std::optional(roots[0]));
        const auto fromShell = startsBeside(gamma, Target::forSession(shell->id()));
        QCOMPARE(fromShell->kind(), SessionKind::shell);
        const auto fromShared = startsBeside(gamma, Target::forSession(shared->id()));
        QCOMPARE(fromShared->kind(), SessionKind::claude);
        // A session without a worktree names no place to start in, so the worktree selected in its
        // repository is used.
        QCOMPARE(fromShared->worktree(), std::optional(WorktreeState::of(gamma).selectedPath()));
        const auto fromFolder =
            startsBeside(*models[3], Target::forRepository(QUrl::fromLocalFile(roots[3])));
        QCOMPARE(fromFolder->kind(), SessionKind::claude);

        // A folder that is gone: no model is made and nothing starts.
        const int registered = int(registry.models().size());
        panel.startSession(Target::forRepository(QUrl::fromLocalFile(parent.filePath("gone"))));
        QCOMPARE(int(registry.models().size()), registered);
        // A session that ended and left: hiding is all.
        panel.toggleSwitcher();
        panel.startSession(Target::forSession(QUuid::createUuid()));
        QVERIFY(!panel.isVisible());

        for (RepositoryModel* model : models)
            for (const auto& session : SessionStore::of(*model).sessions())
                session->stop();
        for (RepositoryModel* model : models)
            settle(*model);
    }

    // `corvask --toggle-switcher` reaches the running program and toggles its switcher.
    void theCommandLineTogglesTheRunningSwitcher() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus (run under dbus-run-session)");
        SingleInstance instance(bus);
        // This process has to be the primary one before the second starts, because the second
        // hands its request to the primary.
        QVERIFY(instance.becomePrimary());
        CorvaskApp app;
        SwitcherWiring::install();
        QObject::connect(&instance, &SingleInstance::actionRequested, &app, &CorvaskApp::runAction);
        // The panel is shared with the other tests, so hiding it gives a known start: the first
        // request shows it and the second hides it.
        SwitcherPanel::shared().hide();
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/corvask");
        for (bool shown : {true, false}) {
            QProcess second;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            second.setProcessEnvironment(environment);
            second.start(program, {QStringLiteral("--toggle-switcher")});
            // QProcess::waitForFinished() would block this thread's event loop, which this program
            // needs to receive the request.
            QVERIFY(waitFor([&] { return second.state() == QProcess::NotRunning; }, 120000));
            QCOMPARE(second.exitCode(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(SwitcherPanel::shared().isVisible(), shown, 30000);
        }
    }
};

CORVASK_SESSIONS_TEST_MAIN(SwitcherPanelTest)
#include "test_switcher_panel.moc"
