/*
 * Tests what the switcher lists, apart from its window: how SwitcherView turns sessions and recent
 * folders into ordered, grouped and filtered rows, and how SwitcherSession gathers sessions from
 * repositories. The row tests pass in invented sessions and an explicit current time and compare
 * the rows that come out. The gathering tests open sessions in temporary git repositories, read
 * them back through collect(), and stop the running ones before the models are settled.
 */
#include "app/model/repository_fixture.h"
#include "app/model/repository_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/sessions_panel.h"
#include "app/switcher/switcher_view.h"
#include "support/session_helpers.h"

#include <QDir>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

namespace {

using Group = SwitcherRow::Group;
// A fixed moment in UTC from which ages are worked out, so that expected texts such as 56m do not
// depend on the clock or the time zone.
const QDateTime ten = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// The state begins the given number of minutes after ten. The root matters as well as the label:
// its last folder name appears in the row's detail, and it decides which recent folders count as
// covered. The agent flag is independent of the state, which allows a plain shell marked as
// waiting.
SwitcherSession snapshot(const QString& label, bool agent, AgentState state, int minutesAfterTen = 0,
                         const QString& root = QStringLiteral("/src/app")) {
    return {QUuid::createUuid(),
            QUrl::fromLocalFile(root),
            QStringLiteral("main"),
            label,
            agent ? QStringLiteral("sparkle") : QStringLiteral("terminal"),
            agent,
            state,
            ten.addSecs(60 * minutesAfterTen)};
}

QStringList titles(const QList<SwitcherRow>& rows) {
    QStringList list;
    for (const SwitcherRow& row : rows)
        list << row.title;
    return list;
}

QList<Group> groups(const QList<SwitcherRow>& rows) {
    QList<Group> list;
    for (const SwitcherRow& row : rows)
        list << row.group;
    return list;
}

} // namespace

class SwitcherRowsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Waiting before idle, the longest waiting first, ties and everything else in input order.
    void ordersAndGroupsSessions() {
        // The plain shell is marked waiting but hosts no agent, so its state is ignored and it
        // lands in the last group, where an agent in an unknown state joins it. The entries idle
        // and idle tie began at the same minute and keep their input order.
        const QList<SwitcherSession> input = {
            snapshot(QStringLiteral("idle late"), true, AgentState::idle, 7),
            snapshot(QStringLiteral("idle"), true, AgentState::idle, 0),
            snapshot(QStringLiteral("busy"), true, AgentState::busy),
            snapshot(QStringLiteral("plain shell"), false, AgentState::waiting),
            snapshot(QStringLiteral("idle tie"), true, AgentState::idle, 0),
            snapshot(QStringLiteral("unknown"), true, AgentState::unknown),
            snapshot(QStringLiteral("waiting"), true, AgentState::waiting, 5),
            snapshot(QStringLiteral("waiting early"), true, AgentState::waiting, 4),
        };
        // An hour after ten: waiting early began at 10:04, which makes 56m, and idle at 10:00,
        // which makes exactly 1h.
        const QDateTime now = ten.addSecs(3600);
        const QList<SwitcherRow> rows = SwitcherView::rows(input, {}, QString(), now);
        QCOMPARE(titles(rows), (QStringList{"waiting early", "waiting", "idle", "idle tie", "idle late",
                                            "busy", "plain shell", "unknown"}));
        QCOMPARE(groups(rows),
                 (QList<Group>{Group::needsYou, Group::needsYou, Group::needsYou, Group::needsYou,
                               Group::needsYou, Group::working, Group::other, Group::other}));
        QCOMPARE(rows[0].status, std::optional(QStringLiteral("Needs permission \u00b7 56m")));
        // Waiting and idle agents share the group needsYou, but an idle one is not urgent and
        // shows the bare age without words in front.
        QVERIFY(rows[0].isUrgent);
        QCOMPARE(rows[2].status, std::optional(QStringLiteral("1h")));
        QVERIFY(!rows[2].isUrgent);
        for (int i : {5, 6, 7})
            QCOMPARE(rows[i].status, std::nullopt);
        QCOMPARE(rows[6].symbol, QStringLiteral("terminal"));
        QCOMPARE(rows[0].detail, QStringLiteral("app \u00b7 main"));
        QCOMPARE(rows[0].target, SwitcherRow::Target::forSession(input[7].id));
        QVERIFY(SwitcherView::rows({}, {}, QString(), now).isEmpty());
    }

    void listsRecentFoldersThatNoSessionCovers() {
        const QString home = QDir::homePath();
        const QList<SwitcherSession> sessions = {
            snapshot(QStringLiteral("s"), true, AgentState::busy, 0, home + QStringLiteral("/proj")),
            snapshot(QStringLiteral("t"), false, AgentState::unknown, 0, QStringLiteral("/opt/other"))};
        // Folders are compared by cleaned path, so the first two entries are the roots of the two
        // sessions and are left out: /opt/x/../other is /opt/other. The other four keep their
        // order. For a home of /home/u the fourth is /home/ux/rapid, which begins with the same
        // characters but lies outside.
        const QList<QUrl> recents = {
            QUrl::fromLocalFile(home + QStringLiteral("/proj/")),      // trailing slash
            QUrl::fromLocalFile(QStringLiteral("/opt/x/../other")),    // a parent step
            QUrl::fromLocalFile(home + QStringLiteral("/api-client")), // in the home folder
            QUrl::fromLocalFile(home + QStringLiteral("x/rapid")),     // beside it, not in it
            QUrl::fromLocalFile(home),                                 // the home folder itself
            QUrl::fromLocalFile(QStringLiteral("/opt/src/proj")),
        };
        const QList<SwitcherRow> rows = SwitcherView::rows(sessions, recents, QString(), ten);
        QCOMPARE(titles(rows).mid(2),
                 (QStringList{"api-client", "rapid", QFileInfo(home).fileName(), "proj"}));
        QStringList details;
        for (const SwitcherRow& row : rows.mid(2))
            details << row.detail;
        // The tilde stands in only for paths below the home folder. Comparing bare prefixes would
        // shorten the rapid path as well; the home folder itself is written in full.
        QCOMPARE(details, (QStringList{"~/api-client", home + "x/rapid", home, "/opt/src/proj"}));
        QCOMPARE(rows[2].target, SwitcherRow::Target::forRepository(recents[2]));
        QCOMPARE(rows[2].symbol, QStringLiteral("folder"));
        QCOMPARE(rows[2].group, Group::repositories);

        // The query: trimmed of spaces and tabs only, lower-cased, a substring of title or detail.
        QCOMPARE(titles(SwitcherView::rows(sessions, recents, QStringLiteral(" \tApi  "), ten)),
                 (QStringList{"api-client", "rapid"}));
        QVERIFY(SwitcherView::rows(sessions, recents, QStringLiteral("\napi"), ten).isEmpty());
        QVERIFY(SwitcherView::rows(sessions, recents, QStringLiteral("xyz"), ten).isEmpty());
        // Hiding a repository's sessions does not bring it back as a folder.
        QCOMPARE(titles(SwitcherView::rows(sessions, recents, QStringLiteral("proj"), ten)),
                 (QStringList{"s", "proj"}));
        QCOMPARE(SwitcherView::rows(sessions, recents, QStringLiteral("proj"), ten)[1].detail,
                 QStringLiteral("/opt/src/proj"));
    }

    // Each unit is tested on both sides of its limit: 60 seconds, an hour and a day. Ages are
    // rounded down, so 3599 seconds is 59m, and three days and five seconds is 3d. The column is a
    // double so that 59.9 seconds can be given.
    void ageTexts_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.9 s") << 59.9 << "just now";
        QTest::newRow("60 s") << 60.0 << "1m";
        QTest::newRow("3599 s") << 3599.0 << "59m";
        QTest::newRow("3600 s") << 3600.0 << "1h";
        QTest::newRow("86399 s") << 86399.0 << "23h";
        QTest::newRow("86400 s") << 86400.0 << "1d";
        QTest::newRow("3 days") << 3 * 86400.0 + 5 << "3d";
        QTest::newRow("future") << -120.0 << "just now";
    }
    void ageTexts() {
        QFETCH(double, seconds);
        QTEST(SwitcherView::age(ten, ten.addMSecs(qint64(seconds * 1000))), "text");
        // An invalid start time has no age to work out and reads like a fresh one.
        QCOMPARE(SwitcherView::age(QDateTime(), ten), QStringLiteral("just now"));
    }

    // Real models: only running sessions, model by model, each with its worktree's branch.
    void collectsRunningSessionsOfRealModels() {
        Linked first;
        TempRepo second;
        second.commitFile(QStringLiteral("b.txt"), "b\n");
        RecordingWatchers watchers;
        auto a = makeViewModel(first.repo.path(), watchers);
        auto b = makeViewModel(second.path(), watchers);
        run(a.start());
        run(b.start());
        SessionStore& storeA = SessionStore::of(*a);
        const auto inFeature = storeA.open(SessionKind::shell, first.linked, true);
        const auto notStarted = storeA.open(SessionKind::claude, first.repo.path(), false);
        const auto stopped = storeA.open(SessionKind::shell, first.repo.path(), true);
        const auto shared = storeA.open(SessionKind::shell, std::nullopt, true);
        storeA.rename(*shared, QStringLiteral("named"));
        // The folder exists on disk, so a shell has a place to run, but it was not added to git as
        // a worktree. This is the case where no branch can be looked up.
        QDir().mkpath(first.beside(QStringLiteral("gone")));
        const auto gone = storeA.open(SessionKind::shell, first.beside(QStringLiteral("gone")), true);
        const auto inB = SessionStore::of(*b).open(SessionKind::codex, second.path(), true);
        QVERIFY(waitFor([&] { return stopped->runState().isRunning(); }));
        stopped->stop();
        QVERIFY(!stopped->runState().isRunning());

        // b is passed before a and its session comes first: collect() keeps the caller's order of
        // models and does not sort them.
        const QList<SwitcherSession> collected = SwitcherSession::collect({b.model(), a.model()});
        QList<QUuid> ids;
        for (const SwitcherSession& each : collected)
            ids << each.id;
        QCOMPARE(ids, (QList<QUuid>{inB->id(), inFeature->id(), shared->id(), gone->id()}));
        QCOMPARE(collected[0].symbol, QStringLiteral("chevron.left.forwardslash.chevron.right"));
        QCOMPARE(collected[0].branch, QStringLiteral("main"));
        QVERIFY(collected[0].hostsAgent);
        QCOMPARE(collected[0].root, b->root());
        QCOMPARE(collected[1].branch, QStringLiteral("feature"));
        QCOMPARE(collected[1].symbol, QStringLiteral("terminal"));
        QCOMPARE(collected[1].label, inFeature->title());
        // A plain shell hosts no agent, so there is no agent state to report.
        QCOMPARE(collected[1].state, AgentState::unknown);
        QCOMPARE(collected[2].branch, QStringLiteral("main")); // shared: the root's worktree
        QCOMPARE(collected[2].label, QStringLiteral("named"));
        QCOMPARE(collected[3].branch, QStringLiteral("gone")); // not a worktree: the folder's name
        QCOMPARE(collected[3].since, gone->stateSince());
        // The session exists although it was not started, so its absence from the list comes from
        // its not running and not from a failure to open it.
        QVERIFY(notStarted);
        for (const auto& session : {inFeature, shared, gone, inB})
            session->stop();
        settle(*a);
        settle(*b);
    }

    // Shells of one label read as their tabs do: "Shell", "Shell 2", "Shell 3"; a renamed one
    // takes its new name, and the next shell moves up to its number.
    void namesSessionsAsTheirTabsRead() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        SessionStore& store = SessionStore::of(*model);
        QList<SessionStore::SessionPointer> shells;
        for (int i = 0; i < 3; ++i)
            shells << store.open(SessionKind::shell, repo.path(), true);
        // collect() leaves out sessions that are not running, so with a shell still starting there
        // would be fewer rows than tabs.
        QVERIFY(waitFor([&] {
            return std::all_of(shells.begin(), shells.end(),
                               [](const auto& shell) { return shell->runState().isRunning(); });
        }));
        SessionsPanel panel(*model, store);
        // Reads the labels from the tabs and from collect() together and returns them as a pair,
        // so that one comparison checks both. Events are handled first to let the panel bring its
        // tabs up to date.
        auto labels = [&] {
            QCoreApplication::processEvents();
            QStringList tabs, rows;
            for (const SessionTab* tab : panel.tabs())
                tabs << tab->titleText();
            for (const SwitcherSession& each : SwitcherSession::collect({model.model()}))
                rows << each.label;
            return std::pair(tabs, rows);
        };
        const QString shell = shells.first()->title();
        const QStringList numbered = {shell, shell + QStringLiteral(" 2"), shell + QStringLiteral(" 3")};
        QTRY_COMPARE(labels(), std::pair(numbered, numbered));
        QStringList closes;
        // The close buttons carry the numbered label too; without it a screen reader would
        // announce three identical buttons.
        for (const SessionTab* tab : panel.tabs())
            closes << tab->closeButton()->accessibleName();
        QCOMPARE(closes,
                 (QStringList{QStringLiteral("Close ") + numbered[0], QStringLiteral("Close ") + numbered[1],
                              QStringLiteral("Close ") + numbered[2]}));
        store.rename(*shells.first(), QStringLiteral("build"));
        // The number belongs to the position among equal labels, not to the session. With the
        // first shell now called build, the second becomes the first of its label and loses its 2,
        // and the third goes from 3 to 2.
        const QStringList renamed = {QStringLiteral("build"), shell, shell + QStringLiteral(" 2")};
        QTRY_COMPARE(labels(), std::pair(renamed, renamed));
        for (const auto& each : shells)
            each->stop();
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(SwitcherRowsTest)
#include "test_switcher_rows.moc"
