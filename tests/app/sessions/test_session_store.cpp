#include "app/model/preferences.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/session_store.h"
#include "kit/json/uuid_text.h"
#include "support/preference_waits.h"
#include "support/session_helpers.h"
#include "support/terminal_screen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>

using namespace corvask;
using testing::waitFor;
using Pointer = SessionStore::SessionPointer;

// Tabs, panes, selection, closing and reopening, persistence and the agent choice over sessions that are
// never started; then the operations that start real shells and stub agents.
namespace {

QString workDir;
const QString W = QStringLiteral("/repo/w");
const QString V = QStringLiteral("/repo/v");

// A store of a root of its own (an existing folder), so that no test reads another's saved sessions.
std::unique_ptr<SessionStore> newStore() {
    static int count = 0;
    const QString root = workDir + QStringLiteral("/repo-") + QString::number(++count);
    QDir().mkpath(root);
    return std::make_unique<SessionStore>(root);
}

// A worktree folder that sessions can start in.
QString folder(const QString& name) {
    const QString path = workDir + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

QStringList stubArguments(const TerminalSession& session) {
    QStringList argv;
    const QList<QJsonObject> log = testing::stubLog(session.directory(), UuidText::format(session.id()));
    for (const QJsonValue& value :
         log.isEmpty() ? QJsonArray() : log.last().value(QStringLiteral("argv")).toArray())
        argv << value.toString();
    return argv;
}

// Sessions started here keep their output state: their clock stands still.
void freezeClock(TerminalSession& session) {
    const QDateTime frozen = QDateTime::currentDateTimeUtc();
    session.setClock([frozen] { return frozen; });
}

// Every tab's pane ids, in order.
QList<QList<QUuid>> layout(const SessionStore& store) {
    QList<QList<QUuid>> tabs;
    for (const TerminalTab& tab : store.tabs())
        tabs << tab.tree.ids();
    return tabs;
}

QUuid selectedIn(const SessionStore& store, const QString& worktree) {
    return store.selected().value(worktree);
}

// The settings file once every write is done.
QSettings defaults() {
    if (!testing::settle()) qWarning("the settings are still being written");
    return QSettings(Preferences::standardFileName(), QSettings::IniFormat);
}

QUuid idAt(const SessionStore& store, size_t tab, int pane = 0) {
    return store.tabs()[tab].tree.ids()[pane];
}

} // namespace

class SessionStoreTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void cleanup() { SessionRegistry::shared().stopAll(); }

    // A worktree shows its own and the shared tabs; its own tab wins over a shared tab that comes first.
    void choosesTheActiveSession() {
        auto store = newStore();
        const Pointer shared = store->open(SessionKind::shell, std::nullopt, false);
        QVERIFY(store->selected().isEmpty()); // opening a shared session selects nothing
        QCOMPARE(store->activeSession(W), shared);
        const Pointer own = store->open(SessionKind::claude, W, false);
        const Pointer other = store->open(SessionKind::codex, V, false);
        QCOMPARE(selectedIn(*store, W), own->id());
        store->setSelected({});
        QCOMPARE(store->activeSession(W), own);
        QCOMPARE(store->activeSession(V), other);
        QCOMPARE(store->activeSession(QStringLiteral("/repo/x")), shared);
        QCOMPARE(store->worktreeSessions(W), (QList<Pointer>{shared, own}));
        QCOMPARE(store->worktreeTabs(W).size(), size_t(2));
        QCOMPARE(store->currentTab(W)->id, store->tabs()[1].id);

        // Each worktree keeps its own selection of the shared session; a stale entry is ignored.
        store->setSelected({{W, shared->id()}, {V, QUuid::createUuid()}});
        QCOMPARE(store->activeSession(W), shared);
        QCOMPARE(store->activeSession(V), other);
        QVERIFY(!store->session(QUuid::createUuid()));
    }

    // The focused session of a tab: zoomed first, then a last-focused id still in the tree, then the first.
    void findsTheFocusedSessionOfATab() {
        auto store = newStore();
        const Pointer a = store->open(SessionKind::shell, W, false);
        const Pointer b = store->split(PaneAxis::horizontal, W, false);
        TerminalTab tab = store->tabs()[0];
        QCOMPARE(store->focusedSession(tab), a);
        tab.lastFocused = b->id();
        QCOMPARE(store->focusedSession(tab), b);
        tab.lastFocused = QUuid::createUuid(); // no longer a pane
        QCOMPARE(store->focusedSession(tab), a);
        tab.zoomed = QUuid::createUuid(); // taken without a check, so no session
        QVERIFY(!store->focusedSession(tab));
        QCOMPARE(store->tabIndex(b->id()), std::optional<int>(0));
        QCOMPARE(store->tabIndex(QUuid::createUuid()), std::nullopt);
    }

    // Selecting a tab notes the active session in its tab and selects what the tab value passed in
    // focuses, as it was when passed.
    void selectsTabsAsPassed() {
        auto store = newStore();
        const Pointer a = store->open(SessionKind::shell, W, false);
        const Pointer b = store->split(PaneAxis::horizontal, W, false);
        const Pointer c = store->open(SessionKind::shell, W, false);
        store->selectTab(store->tabs()[0], W);
        QCOMPARE(selectedIn(*store, W), a->id());
        QCOMPARE(store->tabs()[1].lastFocused, std::optional<QUuid>(c->id()));

        store->cyclePane(1, W);
        QCOMPARE(selectedIn(*store, W), b->id());
        const TerminalTab before = store->tabs()[0]; // lastFocused still none
        store->selectTab(before, W);
        QCOMPARE(store->tabs()[0].lastFocused, std::optional<QUuid>(b->id()));
        QCOMPARE(selectedIn(*store, W), a->id());
    }

    void selectsAndCyclesTabs() {
        auto store = newStore();
        QList<Pointer> opened;
        for (int i = 0; i < 10; ++i)
            opened << store->open(SessionKind::shell, W, false);
        store->selectTabNumber(8, W); // "9" picks the last of ten
        QCOMPARE(selectedIn(*store, W), opened[9]->id());
        store->selectTabNumber(4, W);
        QCOMPARE(selectedIn(*store, W), opened[4]->id());
        store->selectTabNumber(0, W);
        store->cycleTab(-1, W);
        QCOMPARE(selectedIn(*store, W), opened[9]->id());
        store->cycleTab(1, W);
        QCOMPARE(selectedIn(*store, W), opened[0]->id());

        auto three = newStore();
        three->open(SessionKind::shell, W, false);
        three->open(SessionKind::shell, W, false);
        const Pointer last = three->open(SessionKind::shell, W, false);
        three->selectTabNumber(4, W); // "5" of three: nothing
        QCOMPARE(selectedIn(*three, W), last->id());
        three->selectTabNumber(0, V); // no tab there: nothing
        QVERIFY(!three->selected().contains(V));
    }

    // Zoom needs two panes; while zoomed, panes neither cycle nor move by direction.
    void zoomsAndMovesBetweenPanes() {
        auto store = newStore();
        const Pointer a = store->open(SessionKind::shell, W, false);
        store->toggleZoom(W);
        QCOMPARE(store->tabs()[0].zoomed, std::nullopt);
        const Pointer b = store->split(PaneAxis::horizontal, W, false);
        const Pointer c = store->split(PaneAxis::vertical, W, false); // below b
        QCOMPARE(selectedIn(*store, W), c->id());
        store->focusPane(PaneDirection::left, W);
        QCOMPARE(selectedIn(*store, W), a->id());
        store->focusPane(PaneDirection::left, W); // nothing there
        QCOMPARE(selectedIn(*store, W), a->id());
        store->cyclePane(-1, W); // wraps from the first to the last
        QCOMPARE(selectedIn(*store, W), c->id());

        store->toggleZoom(W);
        QCOMPARE(store->tabs()[0].zoomed, std::optional<QUuid>(c->id()));
        store->setSelected({{W, b->id()}});
        QCOMPARE(store->activeSession(W), b); // selected still wins
        store->cyclePane(1, W);
        store->focusPane(PaneDirection::left, W);
        QCOMPARE(selectedIn(*store, W), b->id());
        store->setSelected({});
        QCOMPARE(store->activeSession(W), c); // the zoomed pane is the tab's focus
        store->toggleZoom(W);
        QCOMPARE(store->tabs()[0].zoomed, std::nullopt);

        // A split unzooms and focuses the new pane; splitting a shared pane makes a shared shell.
        store->toggleZoom(W);
        const Pointer d = store->split(PaneAxis::horizontal, W, false);
        QCOMPARE(store->tabs()[0].zoomed, std::nullopt);
        QCOMPARE(selectedIn(*store, W), d->id());
        const Pointer shared = store->open(SessionKind::claude, std::nullopt, false);
        store->setSelected({{W, shared->id()}});
        const Pointer sharedShell = store->split(PaneAxis::vertical, W, false);
        QCOMPARE(sharedShell->worktree(), std::nullopt);
        QCOMPARE(sharedShell->directory(), store->root());
        QCOMPARE(sharedShell->kind(), SessionKind::shell);
        QVERIFY(!newStore()->split(PaneAxis::horizontal, W, false));
    }

    // Closing the only pane of a tab moves each worktree's selection to the tab that followed there, else
    // to the new last; with panes left, the selection moves to the pane before.
    void closesAndMovesSelections() {
        auto store = newStore();
        const Pointer shared = store->open(SessionKind::shell, std::nullopt, false);
        const Pointer a = store->open(SessionKind::shell, W, false);
        const Pointer b = store->open(SessionKind::shell, W, false);
        const Pointer v = store->open(SessionKind::shell, V, false);
        store->setSelected({{W, shared->id()}, {V, shared->id()}});
        store->close(shared);
        QCOMPARE(selectedIn(*store, W), a->id());
        QCOMPARE(selectedIn(*store, V), v->id());
        store->setSelected({{W, b->id()}, {V, v->id()}});
        store->close(b);
        QCOMPARE(selectedIn(*store, W), a->id()); // b was last: the new last
        store->close(a);
        QVERIFY(!store->selected().contains(W));
        QCOMPARE(selectedIn(*store, V), v->id());
        QCOMPARE(layout(*store), (QList<QList<QUuid>>{{v->id()}}));

        auto panes = newStore();
        const Pointer p1 = panes->open(SessionKind::shell, W, false);
        const Pointer p2 = panes->split(PaneAxis::horizontal, W, false);
        const Pointer p3 = panes->split(PaneAxis::horizontal, W, false);
        panes->setSelected({{W, p2->id()}});
        panes->toggleZoom(W); // p2 zoomed
        panes->close(p3);     // another pane: the zoom stays
        QCOMPARE(panes->tabs()[0].zoomed, std::optional<QUuid>(p2->id()));
        panes->close(p2);
        QCOMPARE(panes->tabs()[0].zoomed, std::nullopt);
        QCOMPARE(selectedIn(*panes, W), p1->id());
        const Pointer p4 = panes->split(PaneAxis::vertical, W, false);
        panes->setSelected({{W, p1->id()}});
        panes->close(p1); // the first pane: the last takes its place
        QCOMPARE(selectedIn(*panes, W), p4->id());

        // A session that no tab holds is still stopped, removed and recorded.
        auto loose = std::make_shared<TerminalSession>(QUuid::createUuid(), SessionKind::codex, W, W);
        panes->wire(loose);
        panes->close(loose);
        QVERIFY(!panes->session(loose->id()));
        QCOMPARE(loose->runState(), TerminalSession::RunState::exited(std::nullopt));
        QCOMPARE(panes->recentlyClosed().last().id, loose->id());
    }

    void reopensTheNewestClosedSession() {
        auto store = newStore();
        QVERIFY(!store->canReopenClosed(W));
        QVERIFY(!store->reopenClosed(W, false));
        for (int i = 0; i < 21; ++i)
            store->close(store->open(SessionKind::shell, V, false));
        QCOMPARE(store->recentlyClosed().size(), 20);
        QVERIFY(!store->canReopenClosed(W));

        const Pointer claude = store->open(SessionKind::claude, W, false);
        claude->setConversation(QStringLiteral("c-1"));
        store->rename(*claude, QStringLiteral("Fixer"));
        const QUuid closedId = claude->id();
        store->close(claude);
        const Pointer shared = store->open(SessionKind::shell, std::nullopt, false);
        store->close(shared);
        QCOMPARE(store->recentlyClosed().size(), 20);
        QVERIFY(store->canReopenClosed(W));

        const Pointer again = store->reopenClosed(W, false); // the newest for W: the shared shell
        QCOMPARE(again->worktree(), std::nullopt);
        QCOMPARE(selectedIn(*store, W), again->id());
        const Pointer agent = store->reopenClosed(W, false);
        QVERIFY(agent->id() != closedId);
        QCOMPARE(agent->kind(), SessionKind::claude);
        QCOMPARE(agent->conversation(), std::optional<QString>(QStringLiteral("c-1")));
        QCOMPARE(agent->name(), std::optional<QString>(QStringLiteral("Fixer")));
        QCOMPARE(agent->directory(), W);
        QCOMPARE(layout(*store).last(), QList<QUuid>{agent->id()});
        QCOMPARE(store->recentlyClosed().size(), 18);
        QVERIFY(!store->canReopenClosed(W));
    }

    // moveTab refills only the places the worktree's tabs hold; shiftTab does not wrap.
    void movesTabs_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C onto A") << "C"
                                  << "A"
                                  << "SXCAB";
        QTest::newRow("A onto C") << "A"
                                  << "C"
                                  << "SXBCA";
        QTest::newRow("onto itself") << "B"
                                     << "B"
                                     << "SXABC";
        QTest::newRow("onto a shared tab") << "C"
                                           << "S"
                                           << "CXSAB";
        QTest::newRow("another worktree's tab") << "X"
                                                << "A"
                                                << "SXABC";
    }

    void movesTabs() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        auto store = newStore();
        QHash<QChar, QUuid> tabOf;
        QHash<QUuid, QChar> letterOf;
        for (const QChar letter : QStringLiteral("SXABC")) {
            const std::optional<QString> worktree =
                letter == 'S' ? std::nullopt : std::optional<QString>(letter == 'X' ? V : W);
            const Pointer session = store->open(SessionKind::shell, worktree, false);
            tabOf.insert(letter, store->tabs().back().id);
            letterOf.insert(session->id(), letter);
        }
        QVERIFY(testing::writeSetting(Preferences::sessionLayoutKey(store->root()), QVariant()));
        store->moveTab(tabOf[dragged[0]], tabOf[target[0]], W);
        QString order;
        for (size_t i = 0; i < store->tabs().size(); ++i)
            order += letterOf.value(idAt(*store, i));
        QCOMPARE(order, expected);
        QCOMPARE(defaults().contains(Preferences::sessionLayoutKey(store->root())),
                 order != QStringLiteral("SXABC"));
    }

    void shiftsTabsWithoutWrapping() {
        auto store = newStore();
        const Pointer a = store->open(SessionKind::shell, W, false);
        const Pointer b = store->open(SessionKind::shell, W, false);
        const QUuid first = store->tabs()[0].id;
        const QUuid last = store->tabs()[1].id;
        store->shiftTab(first, -1, W);
        store->shiftTab(last, 1, W);
        QCOMPARE(layout(*store), (QList<QList<QUuid>>{{a->id()}, {b->id()}}));
        store->shiftTab(first, 1, W);
        QCOMPARE(layout(*store), (QList<QList<QUuid>>{{b->id()}, {a->id()}}));
    }

    // Focus moves every worktree's selection that lies in the focused tab, and the session's own.
    void followsTheFocus() {
        auto store = newStore();
        const Pointer s1 = store->open(SessionKind::shell, std::nullopt, false);
        store->setSelected({{W, s1->id()}, {V, s1->id()}});
        const Pointer s2 = store->split(PaneAxis::horizontal, W, false);
        store->setSelected({{W, s1->id()}, {V, s1->id()}});
        QSignalSpy changes(store.get(), &SessionStore::selectedChanged);
        store->focus(*s2);
        QCOMPARE(store->selected(), (QHash<QString, QUuid>{{W, s2->id()}, {V, s2->id()}}));
        store->focus(*s2);
        store->setSelected(store->selected());
        QCOMPARE(changes.size(), 1); // only a different map is announced

        const Pointer own = store->open(SessionKind::shell, V, false);
        store->setSelected({});
        store->focus(*own);
        QCOMPARE(store->selected(), (QHash<QString, QUuid>{{V, own->id()}}));
        auto loose = std::make_shared<TerminalSession>(QUuid::createUuid(), SessionKind::shell, W, W);
        store->focus(*loose);
        QCOMPARE(store->selected(), (QHash<QString, QUuid>{{V, own->id()}}));
    }

    void renamesTrimmed() {
        auto store = newStore();
        const Pointer session = store->open(SessionKind::shell, W, false);
        store->rename(*session, QStringLiteral("  build \n"));
        QCOMPARE(session->name(), std::optional<QString>(QStringLiteral("build")));
        QVERIFY(defaults()
                    .value(Preferences::sessionsKey(store->root()))
                    .toByteArray()
                    .contains("\"name\":\"build\""));
        store->rename(*session, QStringLiteral(" \n\t "));
        QCOMPARE(session->name(), std::nullopt);
    }

    // Sessions are saved in pane order across tabs, without empty fields, and come back not started.
    void savesAndRestores() {
        auto store = newStore();
        const Pointer a = store->open(SessionKind::claude, W, false);
        const Pointer c = store->open(SessionKind::shell, std::nullopt, false);
        store->setSelected({{W, a->id()}});
        const Pointer b = store->split(PaneAxis::horizontal, W, false);
        a->setConversation(QStringLiteral("conv"));
        a->onConversationChanged(); // as when the session learns it
        const QString root = store->root();
        const QString id = [](const Pointer& s) { return UuidText::format(s->id()); }(a);
        const QByteArray expected = "[{\"conversation\":\"conv\",\"id\":\"" + id.toUtf8() +
                                    "\",\"kind\":\"claude\",\"worktree\":\"" + W.toUtf8() + "\"},{\"id\":\"" +
                                    UuidText::format(b->id()).toUtf8() +
                                    "\",\"kind\":\"shell\",\"worktree\":\"" + W.toUtf8() + "\"},{\"id\":\"" +
                                    UuidText::format(c->id()).toUtf8() + "\",\"kind\":\"shell\"}]";
        QCOMPARE(defaults().value(Preferences::sessionsKey(root)).toByteArray(), expected);
        QCOMPARE(Preferences::sessionsKey(root + QStringLiteral("/./")), Preferences::sessionsKey(root));

        SessionStore restored(root + QLatin1Char('/'));
        QCOMPARE(restored.sessions().size(), 3);
        QCOMPARE(restored.sessions()[0]->id(), a->id());
        QCOMPARE(restored.sessions()[0]->conversation(), std::optional<QString>(QStringLiteral("conv")));
        QCOMPARE(restored.sessions()[2]->directory(), root + QLatin1Char('/'));
        QCOMPARE(layout(restored), layout(*store));
        QCOMPARE(restored.tabs()[0].tree, store->tabs()[0].tree);
        QVERIFY(restored.tabs()[0].id != store->tabs()[0].id);
        QVERIFY(restored.selected().isEmpty());
        for (const Pointer& session : restored.sessions())
            QCOMPARE(session->runState(), TerminalSession::RunState::notStarted());
    }

    void restoresWhatItCan_data() {
        QTest::addColumn<QByteArray>("sessions");
        QTest::addColumn<QByteArray>("layout"); // "-" for no key
        QTest::addColumn<QString>("expected");  // tabs of letters, "" for nothing restored
        const QByteArray abc =
            "[{\"id\":\"A\",\"kind\":\"shell\"},{\"id\":\"B\",\"kind\":\"codex\",\"name\":null},"
            "{\"id\":\"C\",\"kind\":\"claude\",\"other\":1}]";
        QTest::newRow("saved layout")
            << abc
            << QByteArray("[{\"split\":{\"_0\":\"horizontal\",\"_1\":[{\"pane\":{\"_0\":\"A\"}},"
                          "{\"pane\":{\"_0\":\"B\"}}]}},{\"pane\":{\"_0\":\"C\"}}]")
            << "AB,C";
        QTest::newRow("no layout") << abc << QByteArray("-") << "A,B,C";
        QTest::newRow("missing and twice")
            << abc
            << QByteArray("[{\"split\":{\"_0\":\"horizontal\",\"_1\":[{\"pane\":{\"_0\":\"A\"}},{\"pane\":{"
                          "\"_0\":\"X\"}}]}},"
                          "{\"split\":{\"_0\":\"vertical\",\"_1\":[{\"pane\":{\"_0\":\"A\"}},{\"pane\":{\"_"
                          "0\":\"B\"}}]}}]")
            << "A,B,C";
        QTest::newRow("unreadable layout") << abc << QByteArray("{") << "A,B,C";
        QTest::newRow("unknown kind")
            << QByteArray("[{\"id\":\"A\",\"kind\":\"shell\"},{\"id\":\"B\",\"kind\":\"zsh\"}]")
            << QByteArray("-") << "";
        QTest::newRow("id in braces")
            << QByteArray("[{\"id\":\"{A}\",\"kind\":\"shell\"}]") << QByteArray("-") << "";
    }

    void restoresWhatItCan() {
        QFETCH(QByteArray, sessions);
        QFETCH(QByteArray, layout);
        QFETCH(QString, expected);
        const QHash<QByteArray, QUuid> ids = {{"A", QUuid::createUuid()},
                                              {"B", QUuid::createUuid()},
                                              {"C", QUuid::createUuid()},
                                              {"X", QUuid::createUuid()}};
        auto withIds = [&](QByteArray text) {
            for (auto it = ids.cbegin(); it != ids.cend(); ++it)
                text.replace("\"" + it.key() + "\"", "\"" + UuidText::format(it.value()).toUtf8() + "\"");
            return text;
        };
        const QString root =
            workDir + QStringLiteral("/restored-") + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(testing::writeSetting(Preferences::sessionsKey(root), withIds(sessions)));
        if (layout != "-")
            QVERIFY(testing::writeSetting(Preferences::sessionLayoutKey(root), withIds(layout)));
        SessionStore store(root);
        QStringList tabs;
        for (const TerminalTab& tab : store.tabs()) {
            QString letters;
            for (const QUuid& id : tab.tree.ids())
                letters += QString::fromLatin1(ids.key(id));
            tabs << letters;
        }
        QCOMPARE(tabs.join(QLatin1Char(',')), expected);
        QCOMPARE(store.sessions().size(), expected.isEmpty() ? 0 : 3);
    }

    // The agent of a worktree: the active session, then the current tab's agents (running first), then
    // the worktree's own running agent, a running shared one, the first shown.
    void choosesTheAgentSession() {
        auto store = newStore();
        QVERIFY(!store->agentSession(W));
        QVERIFY(!store->isAgentWorking(W));
        QCOMPARE(store->worktreeAgentState(W), std::nullopt);

        const Pointer stopped = store->open(SessionKind::claude, W, false);
        QCOMPARE(store->agentSession(W), stopped); // an agent that does not run is still the agent
        const Pointer running = store->split(PaneAxis::horizontal, W, false);
        QCOMPARE(store->agentSession(W), stopped); // a shell without Claude Code is passed over
        QCOMPARE(store->agentSession(W, stopped.get()), nullptr);

        // Nothing runs: the first agent the worktree shows, shared or not.
        auto other = newStore();
        const Pointer shared = other->open(SessionKind::codex, std::nullopt, false);
        const Pointer own = other->open(SessionKind::claude, W, false);
        const Pointer shell = other->open(SessionKind::shell, W, false);
        QCOMPARE(other->agentSession(W), shared);
        QCOMPARE(other->agentSession(W, shared.get()), own);
        QVERIFY(running);
        QVERIFY(shell);
    }

    // Running means the run state: a running agent of the visible tab, then of the worktree, then a
    // shared one. States: busy shared agents work in every worktree but count for none of them.
    void choosesRunningAgentsAndReadsTheirStates() {
        const QString w = folder(QStringLiteral("w"));
        const QString v = folder(QStringLiteral("v"));
        auto store = newStore();
        const Pointer shared = store->open(SessionKind::codex, std::nullopt, false);
        const Pointer own = store->open(SessionKind::claude, w, false);
        const Pointer plain = store->open(SessionKind::shell, w, false); // active; no agent in its tab
        for (const Pointer& session : {shared, own})
            freezeClock(*session);
        shared->start(false);
        QCOMPARE(store->agentSession(w), shared);
        own->start(false);
        QCOMPARE(store->agentSession(w), own);

        // The visible tab: an agent not running, a running shell with Claude Code in it, the active shell.
        const Pointer first = store->open(SessionKind::claude, w, false);
        const Pointer host = store->split(PaneAxis::horizontal, w, true);
        QVERIFY(host->runState().isRunning());
        QCOMPARE(host->directory(), w);
        QVERIFY(testing::startClaudeIn(*host));
        freezeClock(*host);
        host->noteOutput();
        const Pointer active = store->split(PaneAxis::horizontal, w, false);
        QCOMPARE(store->activeSession(w), active);
        QCOMPARE(store->agentSession(w), host);
        QCOMPARE(store->agentSession(w, host.get()), first);

        QVERIFY(store->isAgentWorking(v));
        QCOMPARE(store->worktreeAgentState(v), std::nullopt);
        QCOMPARE(store->worktreeAgentState(w), std::optional(AgentState::busy));
        QVERIFY(testing::appendStatus(*own, "waiting\n"));
        QCoro::waitFor(own->readStatus());
        QCOMPARE(store->worktreeAgentState(w), std::optional(AgentState::waiting));
        own->stop();
        host->stop();
        QCOMPARE(store->worktreeAgentState(w), std::nullopt); // exited agents count for nothing
        QVERIFY(store->isAgentWorking(w));                    // the shared one still works
        shared->stop();
        QVERIFY(!store->isAgentWorking(w));
        QVERIFY(plain);
    }

    // Restarts and reopens resume agents that have a conversation; shells start afresh.
    void restartsAndReopensResumingConversations() {
        const QString w = folder(QStringLiteral("w"));
        auto store = newStore();
        const Pointer codex = store->open(SessionKind::codex, w, true);
        QVERIFY(waitFor([&] { return !stubArguments(*codex).isEmpty(); }));
        QCOMPARE(stubArguments(*codex).size(), 3);
        codex->setConversation(QStringLiteral("t-1"));
        codex->restart();
        QVERIFY(waitFor([&] {
            return stubArguments(*codex).mid(3) ==
                   QStringList({QStringLiteral("resume"), QStringLiteral("t-1")});
        }));
        QVERIFY(codex->runState().isRunning());

        store->close(codex);
        QCOMPARE(codex->runState(), TerminalSession::RunState::exited(std::nullopt));
        const Pointer reopened = store->reopenClosed(w, true);
        QVERIFY(waitFor([&] { return !stubArguments(*reopened).isEmpty(); }));
        QCOMPARE(stubArguments(*reopened).mid(3),
                 QStringList({QStringLiteral("resume"), QStringLiteral("t-1")}));

        const Pointer claude = store->open(SessionKind::claude, w, false);
        store->close(claude);
        const Pointer fresh = store->reopenClosed(w, true); // no conversation: not resumed
        QVERIFY(waitFor([&] { return !stubArguments(*fresh).isEmpty(); }));
        QCOMPARE(stubArguments(*fresh).size(), 2);
    }

    // "startRestoredShells" starts the restored shells, never an agent; dropping a worktree stops and
    // removes only its sessions and their panes, and saves.
    void restoresShellsAndDropsWorktrees() {
        const QString w = folder(QStringLiteral("w"));
        const QString v = folder(QStringLiteral("v"));
        const QString root = folder(QStringLiteral("restored-root"));
        const QList<SavedSession> records = {
            {QUuid::createUuid(), SessionKind::shell, w, std::nullopt, std::nullopt, std::nullopt, {}},
            {QUuid::createUuid(),
             SessionKind::claude,
             w,
             QStringLiteral("c-9"),
             std::nullopt,
             std::nullopt,
             {}},
            {QUuid::createUuid(), SessionKind::shell, v, std::nullopt, std::nullopt, std::nullopt, {}},
            {QUuid::createUuid(),
             SessionKind::shell,
             std::nullopt,
             std::nullopt,
             QStringLiteral("Shared"),
             std::nullopt,
             {}},
        };
        // The first tab mixes a pane of w with one of v.
        const QList<PaneTree<QUuid>> trees = {
            PaneTree<QUuid>::split(PaneAxis::horizontal, {PaneTree<QUuid>::pane(records[0].id),
                                                          PaneTree<QUuid>::pane(records[2].id)}),
            PaneTree<QUuid>::pane(records[1].id), PaneTree<QUuid>::pane(records[3].id)};
        QJsonArray layoutJson;
        for (const PaneTree<QUuid>& tree : trees)
            layoutJson.append(tree.toJson());
        QVERIFY(testing::writeSetting(Preferences::sessionsKey(root), SavedSession::encodeList(records)));
        QVERIFY(testing::writeSetting(Preferences::sessionLayoutKey(root),
                                      QJsonDocument(layoutJson).toJson(QJsonDocument::Compact)));
        QVERIFY(testing::writeSetting(QStringLiteral("startRestoredShells"), true));
        SessionStore store(root);
        QVERIFY(testing::writeSetting(QStringLiteral("startRestoredShells"), QVariant()));

        QCOMPARE(store.sessions().size(), 4);
        const QList<Pointer> sessions = store.sessions();
        QVERIFY(sessions[0]->runState().isRunning());
        QCOMPARE(sessions[1]->runState(), TerminalSession::RunState::notStarted());
        QVERIFY(sessions[2]->runState().isRunning());
        QVERIFY(sessions[3]->runState().isRunning());
        QCOMPARE(sessions[3]->directory(), root);
        QVERIFY(testing::waitForText(*sessions[0]->emulator(), QStringLiteral("READY>")));

        store.setSelected({{w, records[0].id}, {v, records[2].id}});
        store.dropWorktree(w);
        QCOMPARE(sessions[0]->runState(), TerminalSession::RunState::exited(std::nullopt));
        QVERIFY(sessions[2]->runState().isRunning());
        QCOMPARE(store.sessions(), (QList<Pointer>{sessions[2], sessions[3]}));
        QCOMPARE(layout(store), (QList<QList<QUuid>>{{records[2].id}, {records[3].id}}));
        QCOMPARE(store.selected(), (QHash<QString, QUuid>{{v, records[2].id}}));
        QCOMPARE(SavedSession::decodeList(defaults().value(Preferences::sessionsKey(root)).toByteArray()),
                 std::optional(QList<SavedSession>{records[2], records[3]}));
    }
};

CORVASK_SESSIONS_TEST_MAIN(SessionStoreTest)
#include "test_session_store.moc"
