/*
 * Tests how agent events become desktop notifications and what a click on one does. The router is
 * one object for the whole process, while each test gets a fresh fake server that owns the
 * notification service's name on the session bus. A post travels over the bus to the server, which
 * records it and answers with an id; tests hand that id back as a click and watch the selected
 * session, worktree and window. All of it is asynchronous, so results are polled, and where
 * nothing should happen a later event that must arrive marks the end of the wait.
 */
#include "app/model/changes_state.h"
#include "app/model/preferences.h"
#include "app/model/repository_fixture.h"
#include "app/model/repository_registry.h"
#include "app/model/window_opener.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/notification_router.h"
#include "app/shell/repository_window.h"
#include "shell_fakes.h"
#include "support/preference_waits.h"
#include "support/registered_model.h"
#include "support/widgets_test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSettings>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The service and its interface have the same name, so this one string serves for both.
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// A notification server on its own connection to the private bus: records Notify, sends clicks, and
// hears the launcher entry's updates.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    // The arguments of one Notify call that tests compare; the icon and the timeout are dropped.
    struct Call {
        QString app;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    // Runs parallel to calls: ids[i] is the answer given to calls[i], as Notify appends to both.
    QList<uint> ids;
    // The launcher entry's calls for attention.
    int urgentUpdates = 0;
    // A connection apart from the application's own, so the two have different unique names on the
    // bus and the router can tell who sent a signal.
    QDBusConnection bus;

    // The object is exported before the name is claimed, so a client that sees the name can call
    // it at once.
    FakeNotifications()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                            QStringLiteral("fake-notifications"))) {
        bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
        bus.registerService(serviceName);
        // Only this process's updates: the tests share one bus, and other test programs send theirs.
        bus.connect(QDBusConnection::sessionBus().baseService(),
                    QStringLiteral("/org/corvask/Corvask/LauncherEntry"),
                    QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"), this,
                    SLOT(launcherUpdated(QString, QVariantMap)));
    }
    // The connection's name has to be released as well, because connectToBus hands back an
    // existing connection of the same name, and the next test's server asks for this one again.
    ~FakeNotifications() override {
        bus.unregisterService(serviceName);
        bus.unregisterObject(objectPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }

    // Sends ActionInvoked from the connection given (the server's own by default).
    void click(uint id, const QString& action = QStringLiteral("default")) { clickFrom(bus, id, action); }
    // Takes the connection as a parameter so that a test can send the same signal from somewhere
    // other than the server.
    static void clickFrom(QDBusConnection from, uint id, const QString& action) {
        QDBusMessage signal =
            QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("ActionInvoked"));
        // The types make up the signal's signature: an unsigned id, then the action's key as a
        // string.
        signal << id << action;
        from.send(signal);
        // A round trip: the bus has passed the signal on before this returns.
        from.interface()->serviceOwner(serviceName);
    }

  public Q_SLOTS:
    // The parameter types must match the standard call, susssasa{sv}i on the bus, or QtDBus would
    // not find the slot. That is why the unused icon and timeout stay in the list without names.
    uint Notify(const QString& app, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        calls.append({app, replaces, summary, body, actions, hints});
        // A replacing call keeps its id. A new one gets 40 plus the number of calls so far, so the
        // first is 40 and the third 42; replacing calls count too, hence no fresh id repeats, and
        // 0 stays free for "replaces nothing".
        const uint id = replaces ? replaces : uint(40 + ids.size());
        ids.append(id);
        return id;
    }
    void launcherUpdated(const QString&, const QVariantMap& properties) {
        // Updates that leave the property out or switch it off are not counted.
        if (properties.value(QStringLiteral("urgent")) == QVariant(true)) ++urgentUpdates;
    }
};

// The router, its activity check and the stored setting outlive a single test, so init() puts the
// last two back to a state in which posts go out.
class NotificationRouterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeNotifications> server;

    static void setNotifyAgents(const QVariant& value) {
        QVERIFY(testing::writeSetting(QStringLiteral("notifyAgents"), value));
    }

    // Gives a null id when nothing is selected in the worktree, so a comparison simply fails.
    static QUuid selectedIn(const RegisteredModel& model, const QString& worktree) {
        return SessionStore::of(*model).selected().value(worktree);
    }

    // Posts for the session and gives the server's id of the notification.
    uint postAndWait(bool waiting, const TerminalSession& session) {
        // Counted before posting, so an earlier notification cannot end the wait. Use it for one
        // post at a time, as the id returned is just the latest.
        const qsizetype before = server->calls.size();
        NotificationRouter::shared().post(waiting, session);
        // The QVERIFY macros return without a value and cannot be used in a function that returns
        // an id, so a timeout ends the program.
        if (!QTest::qWaitFor([&] { return server->calls.size() > before; }, 30000)) qFatal("no notification");
        return server->ids.last();
    }

  private Q_SLOTS:
    // The factory is set before any test asks for a model. A skip at this point skips all the
    // tests, so none of them runs without a bus or an installed router.
    void initTestCase() {
        RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory());
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run under dbus-run-session)");
        NotificationRouter::shared().install();
    }
    void init() {
        server = std::make_unique<FakeNotifications>();
        // Replaces the real check, because a test window that has the focus would otherwise hold
        // notifications back.
        NotificationRouter::shared().applicationIsActive = [] { return false; };
        setNotifyAgents({});
    }
    void cleanup() {
        // Frees the service name, so the next test's server can claim it with empty records.
        server.reset();
        // No window actions of an application that is gone.
        WindowOpener::shared() = WindowOpener();
    }

    void postsTheTextsOfEachCase_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Codex asks") << int(SessionKind::codex) << true << "/work/api"
                                    << "Codex needs permission"
                                    << "It is waiting for you in api."
                                    << "sound-name";
        // The trailing slash is deliberate: the folder's name must still come out as "api", not as
        // an empty string.
        QTest::newRow("Claude Code finished") << int(SessionKind::claude) << false << "/work/api/"
                                              << "Claude Code finished"
                                              << "Its work in api is ready to review."
                                              << "suppress-sound";
        // The title follows the session's kind, whatever runs inside it.
        QTest::newRow("a shell hosting Claude Code") << int(SessionKind::shell) << true << "/work/api"
                                                     << "Shell needs permission"
                                                     << "It is waiting for you in api."
                                                     << "sound-name";
        // Notification bodies may carry simple markup, so the angle brackets and the ampersand
        // must arrive as entities to be shown as written.
        QTest::newRow("markup in the folder stays text")
            << int(SessionKind::claude) << false << "/work/a<b>&c"
            << "Claude Code finished"
            << "Its work in a&lt;b&gt;&amp;c is ready to review."
            << "suppress-sound";
    }
    void postsTheTextsOfEachCase() {
        QFETCH(int, kind);
        QFETCH(bool, waiting);
        QFETCH(QString, directory);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, hint);
        // The kind travels through the test data as an int and is turned back here.
        TerminalSession session(QUuid::createUuid(), SessionKind(kind), std::nullopt, directory);
        // As the sessions report it.
        Q_EMIT SessionRegistry::shared().agentNotified(waiting, &session);
        QTRY_COMPARE_WITH_TIMEOUT(server->calls.size(), 1, 30000);
        const FakeNotifications::Call& call = server->calls.first();
        QCOMPARE(call.summary, title);
        QCOMPARE(call.body, body);
        // Actions come as a flat list of key and label pairs; this is a single pair, with the
        // title as the label.
        QCOMPARE(call.actions, (QStringList{QStringLiteral("default"), title}));
        QCOMPARE(call.replaces, 0u);
        // Exactly one of the two hints may be present: a question names a sound, a finished job
        // asks for silence.
        QCOMPARE(call.hints.keys().contains(QStringLiteral("sound-name")),
                 hint == QStringLiteral("sound-name"));
        QCOMPARE(call.hints.keys().contains(QStringLiteral("suppress-sound")),
                 hint == QStringLiteral("suppress-sound"));
        if (waiting)
            QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(),
                     QStringLiteral("message-new-instant"));
        // Only a question calls for attention; its update went out before the notification.
        QCOMPARE(server->urgentUpdates, waiting ? 1 : 0);
    }

    // Both events of a session share one notification, even when the second comes before the
    // server answered the first.
    void aSessionsNextNotificationReplacesItsLast() {
        TerminalSession one(QUuid::createUuid(), SessionKind::claude, std::nullopt, QStringLiteral("/w/api"));
        TerminalSession other(QUuid::createUuid(), SessionKind::codex, std::nullopt,
                              QStringLiteral("/w/web"));
        NotificationRouter::shared().post(true, one);
        // Sent without returning to the event loop in between, so the router has to hold on to the
        // second event until it knows the id to replace.
        NotificationRouter::shared().post(false, one);
        QTRY_COMPARE_WITH_TIMEOUT(server->calls.size(), 2, 30000);
        // With the server's numbering the first answer is 40 and the second call names 40 again.
        // The other session's post then replaces nothing and gets 42, and the last one goes back
        // to 40.
        QCOMPARE(server->calls[1].replaces, server->ids[0]);
        QCOMPARE(server->calls[1].summary, QStringLiteral("Claude Code finished"));
        postAndWait(true, other);
        QCOMPARE(server->calls.last().replaces, 0u);
        postAndWait(true, one);
        QCOMPARE(server->calls.last().replaces, server->ids[0]);
    }

    // An absent setting counts as on, and so does a value that is not a boolean; only a real false
    // or an active application holds the post back.
    void postsOnlyWhenOnAndInTheBackground_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("posts");
        QTest::newRow("off") << QVariant(false) << false << false;
        QTest::newRow("active") << QVariant() << true << false;
        QTest::newRow("absent") << QVariant() << false << true;
        QTest::newRow("not a boolean") << QVariant(QStringLiteral("often")) << false << true;
    }
    // That nothing was posted cannot be waited for, so a second session posts under conditions
    // that let it through, and the total is counted once its text has arrived.
    void postsOnlyWhenOnAndInTheBackground() {
        QFETCH(QVariant, setting);
        QFETCH(bool, active);
        QFETCH(bool, posts);
        setNotifyAgents(setting);
        NotificationRouter::shared().applicationIsActive = [active] { return active; };
        TerminalSession first(QUuid::createUuid(), SessionKind::codex, std::nullopt,
                              QStringLiteral("/w/first"));
        NotificationRouter::shared().post(true, first);

        // A later post that goes out: the first one would have reached the server before it.
        setNotifyAgents({});
        NotificationRouter::shared().applicationIsActive = [] { return false; };
        TerminalSession later(QUuid::createUuid(), SessionKind::codex, std::nullopt,
                              QStringLiteral("/w/later"));
        NotificationRouter::shared().post(true, later);
        const QString body = QStringLiteral("It is waiting for you in later.");
        QTRY_VERIFY_WITH_TIMEOUT(!server->calls.isEmpty() && server->calls.last().body == body, 30000);
        // Two calls mean that the first post went out as well, one that it was held back. Both
        // posts are questions, so the calls for attention follow the same count.
        QCOMPARE(server->calls.size(), posts ? 2 : 1);
        QCOMPARE(server->urgentUpdates, posts ? 2 : 1);
    }

    // Clicks over a real model with two worktrees: the session's worktree, tab and pane come up
    // with the terminal, a shared one keeps the worktree, and a closed window opens again.
    void aClickShowsTheSessionInItsWindow() {
        FakeShell shell;
        shell.app->captureWindowActions();
        Linked linked;
        const QString root = linked.repo.path();
        RegisteredModel model = RepositoryRegistry::shared().model(root);
        WindowOpener::shared().openRepositoryWindow(root);
        // A guarded pointer, which turns null when the window is deleted; the closing step below
        // relies on that.
        QPointer<RepositoryWindow> window = shell.app->repositoryWindow(root);
        QVERIFY(window);
        // The paths read next are there only once both worktrees are listed.
        QTRY_VERIFY_WITH_TIMEOUT(
            ChangesState::of(*model).hasLoaded() && WorktreeState::of(*model).worktrees().size() == 2, 60000);
        const QString main = WorktreeState::of(*model).selectedPath();
        const QString feature = WorktreeState::of(*model).worktrees()[1].path;
        // Makes sure that the second entry is the linked worktree and not the main one.
        QCOMPARE(QFileInfo(feature).fileName(), QStringLiteral("feature"));

        SessionStore& store = SessionStore::of(*model);
        const auto a = store.open(SessionKind::shell, feature, false);
        const auto b = store.open(SessionKind::claude, feature, false);
        const auto b2 = store.split(PaneAxis::horizontal, feature, false);
        QVERIFY(a && b && b2);
        // Leaves another tab in front, so the click on b's notification has to change the tab and
        // the pane, not just the worktree.
        store.selectTab(store.worktreeTabs(feature).front(), feature); // tab B remembers its split pane
        // Opened without a worktree, which makes it a shared session.
        const auto shared = store.open(SessionKind::claude, std::nullopt, false);
        const auto own = store.open(SessionKind::shell, main, false);
        store.selectTab(store.worktreeTabs(main).back(), main);
        QCOMPARE(selectedIn(model, main), own->id());
        // Hidden before the clicks, so that finding it shown afterwards proves they brought it
        // back.
        WindowPresentation::of(*model)->setHidesTerminal(true);

        server->click(postAndWait(true, *b));
        QTRY_COMPARE_WITH_TIMEOUT(WorktreeState::of(*model).selectedPath(), feature, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(selectedIn(model, feature), b->id(), 30000);
        QVERIFY(!WindowPresentation::of(*model)->hidesTerminal());
        // The pane split off beside b is still in the same tab: the click picked a pane and left
        // the layout alone.
        QVERIFY(store.currentTab(feature)->tree.ids().contains(b2->id()));

        // A shared session shows in the worktree shown now.
        settle(*model);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        run(WorktreeOperations::of(*model).selectWorktree(main));
        // Set up after the switch to main, so it records only changes that the click causes.
        QSignalSpy worktreeChanges(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged);
        server->click(postAndWait(false, *shared));
        QTRY_COMPARE_WITH_TIMEOUT(selectedIn(model, main), shared->id(), 30000);
        QVERIFY(!WindowPresentation::of(*model)->hidesTerminal());
        QCOMPARE(WorktreeState::of(*model).selectedPath(), main);
        QCOMPARE(worktreeChanges.count(), 0);

        // The window is gone: the click opens it again.
        window->close();
        // Polled because the window is deleted through the event loop, some time after close()
        // returns.
        QTRY_VERIFY(!window);
        QVERIFY(!WindowPresentation::of(*model)->window());
        // Main is still the selected worktree and b the selected session in the other one, so this
        // click must open the window, change the worktree and change the session.
        server->click(postAndWait(true, *a));
        QTRY_VERIFY_WITH_TIMEOUT(shell.app->repositoryWindow(root), 30000);
        QVERIFY(shell.app->repositoryWindow(root)->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(selectedIn(model, feature), a->id(), 60000);
        QCOMPARE(WorktreeState::of(*model).selectedPath(), feature);
        settle(*model);
    }

    // A click counts only when the notification server sends it, for a notification of ours, on
    // its default action.
    void onlyTheServersClicksOnOurNotificationsCount() {
        TempRepo repo;
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        const QString worktree = WorktreeState::of(*model).selectedPath();
        SessionStore& store = SessionStore::of(*model);
        const auto a = store.open(SessionKind::claude, worktree, false);
        const auto b = store.open(SessionKind::codex, worktree, false);
        const auto c = store.open(SessionKind::shell, worktree, false);
        const uint idA = postAndWait(true, *a);
        const uint idB = postAndWait(true, *b);
        // The session opened last is selected, so a click that shows either of the other two is
        // noticed.
        QCOMPARE(selectedIn(model, worktree), c->id());
        QList<QUuid> selections;
        // Records each change and not just the final state: a wrong click that showed a would
        // otherwise be hidden when the valid one selects b.
        connect(&store, &SessionStore::selectedChanged, this,
                [&] { selections.append(selectedIn(model, worktree)); });

        QDBusConnection intruder =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
        // The right id and action, but from a connection that does not own the notification
        // service.
        FakeNotifications::clickFrom(intruder, idA, QStringLiteral("default"));
        server->click(idA, QStringLiteral("other"));
        // An id that was never given out: with 40 and 41 it is 181.
        server->click(idA + idB + 100);
        // The one valid click comes last. When it has taken effect the earlier ones have been
        // dealt with, so the list must hold b alone.
        server->click(idB);
        QTRY_COMPARE_WITH_TIMEOUT(selectedIn(model, worktree), b->id(), 30000);
        QCOMPARE(selections, QList<QUuid>{b->id()});
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));

        // The permission bar shows its session the same way, without a notification.
        QCOMPARE(run(NotificationRouter::showSession(c->id())), model);
        QCOMPARE(selectedIn(model, worktree), c->id());
    }

    // A fresh random id belongs to no session, and the answer is a null model instead of a
    // failure.
    void showingASessionNoModelHoldsGivesNothing() {
        QCOMPARE(run(NotificationRouter::showSession(QUuid::createUuid())), nullptr);
    }
};

CORVASK_WIDGETS_TEST_MAIN(NotificationRouterTest)
#include "test_notification_router.moc"
