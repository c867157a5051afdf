/*
 * Tests the switcher's list, its row layout and its footer, from exact pixel positions to drawing
 * real sessions. Most tests feed made-up rows from made() into a list and read back rectangles,
 * signals or accessible names. Mouse input is sent straight to the list's viewport by move() and
 * click(). Card stacks list and footer on one background for the tests that need a current row or
 * a picture. The last test starts real sessions, sets their states through status lines and turns
 * them into rows.
 */
#include "app/model/repository_fixture.h"
#include "app/model/repository_state.h"
#include "app/sessions/session_store.h"
#include "app/switcher/backdrop.h"
#include "app/switcher/switcher_footer.h"
#include "app/switcher/switcher_list.h"
#include "app/switcher/switcher_row_view.h"
#include "app/switcher/switcher_view.h"
#include "app/ui/keycap.h"
#include "app/ui/tokens.h"
#include "support/accessible_rows.h"
#include "support/artefacts.h"
#include "support/session_helpers.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace corvask;
using namespace corvask::testing;

// Stands outside the unnamed namespace, so it has external linkage and other translation units can
// refer to it.
QString workDir;

namespace {

using Group = SwitcherRow::Group;

// Builds rows group by group in the order given. Titles count on across groups: one row of
// needsYou and two of repositories become "row 0", "row 1" and "row 2".
QList<SwitcherRow> made(const QList<std::pair<Group, int>>& counts) {
    QList<SwitcherRow> rows;
    for (const auto& [group, count] : counts)
        for (int i = 0; i < count; ++i) {
            SwitcherRow row;
            row.group = group;
            row.title = QStringLiteral("row %1").arg(rows.size());
            row.detail = QStringLiteral("repo \u00b7 main");
            row.symbol = QStringLiteral("terminal");
            // Targets must differ, because rows are looked up by them: a session gets a new random
            // id, and a repository a path made from its unique title.
            row.target = group == Group::repositories
                             ? SwitcherRow::Target::forRepository(QUrl::fromLocalFile("/r" + row.title))
                             : SwitcherRow::Target::forSession(QUuid::createUuid());
            rows << row;
        }
    return rows;
}

void move(SwitcherList& list, const QPoint& at) {
    // A scroll area gets its mouse input through the viewport, so the event goes there and the
    // position is in viewport coordinates. sendEvent delivers at once, so signals can be counted
    // right after the call.
    QMouseEvent event(QEvent::MouseMove, at, list.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &event);
}

void click(SwitcherList& list, const QPoint& at) {
    // Only the press is sent, with no release, so the list has to choose on the press.
    QMouseEvent event(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &event);
}

// The list and the footer on the card's background, as the card stacks them.
struct Card {
    // Must be declared before the list and the footer: members are built in this order and both
    // take it as their parent. As their parent it also deletes them.
    Backdrop backdrop;
    SwitcherList* list = new SwitcherList(&backdrop);
    SwitcherFooter* footer = new SwitcherFooter(&backdrop);
    Card() {
        backdrop.setTranslucent(false);
        auto* column = new QVBoxLayout(&backdrop);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(list);
        column->addWidget(footer);
        backdrop.setFixedWidth(680);
    }
    // The list takes the current target, but the footer needs the row itself, so it is looked up
    // here. With no current target, or one that no row has, the footer is given none.
    void show(const QList<SwitcherRow>& rows, const std::optional<SwitcherRow::Target>& current) {
        list->setRows(rows);
        list->setCurrent(current);
        std::optional<SwitcherRow> row;
        for (const SwitcherRow& each : rows)
            if (current && each.target == *current) row = each;
        footer->setCurrentRow(row);
        // The height of the list depends on its rows, so the card is sized only after they are
        // set.
        backdrop.adjustSize();
        backdrop.show();
        QCoreApplication::processEvents();
    }
};

} // namespace

class SwitcherListTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void heightFollowsTheCounts_data() {
        QTest::addColumn<QList<SwitcherRow>>("rows");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scrolls");
        // A list is 8 pixels of padding at the top and bottom, 30 for each header and 40 for each
        // row: 16 + 30 + 40 = 86.
        QTest::newRow("one row") << made({{Group::working, 1}}) << 86 << false;
        // 16 + 2 * 30 + 8 * 40 = 396, just under the limit of 400, so nothing scrolls.
        QTest::newRow("eight rows in two groups")
            << made({{Group::needsYou, 4}, {Group::repositories, 4}}) << 396 << false;
        // 16 + 30 + 9 * 40 = 406 is over the limit, so the height stops at 400 and the list
        // scrolls.
        QTest::newRow("nine rows in one group") << made({{Group::other, 9}}) << 400 << true;
        // Headers count as well: 16 + 4 * 30 + 7 * 40 = 416, so seven rows scroll here where eight
        // above did not.
        QTest::newRow("seven rows in four groups")
            << made({{Group::needsYou, 2}, {Group::working, 2}, {Group::other, 2}, {Group::repositories, 1}})
            << 400 << true;
    }
    void heightFollowsTheCounts() {
        QFETCH(QList<SwitcherRow>, rows);
        SwitcherList list;
        // A starting height of 100 matches no row of the table, so the expected height can only
        // come from setRows().
        list.resize(680, 100);
        list.setRows(rows);
        QTEST(list.height(), "height");
        // The estimate needs no widget, and must agree with what a real list takes.
        QTEST(SwitcherList::estimatedHeight(rows), "height");
        QFETCH(bool, scrolls);
        QCOMPARE(list.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, scrolls);
    }

    void onlyPresentGroupsGetAHeader() {
        const QList<SwitcherRow> rows = made({{Group::working, 2}, {Group::repositories, 1}});
        QCOMPARE(SwitcherList::presentGroups(rows), (QList<Group>{Group::working, Group::repositories}));
        SwitcherList list;
        list.resize(680, 200);
        list.setRows(rows);
        // A group without rows has a null rectangle and takes up no space.
        QVERIFY(list.headerRect(Group::needsYou).isNull());
        QVERIFY(list.headerRect(Group::other).isNull());
        // The first header follows the 8 pixels of padding. Its rows start at 8 + 30 = 38, two of
        // them end at 118 where the next header begins, and that one's row starts at 148.
        QCOMPARE(list.headerRect(Group::working).top(), 8);
        QCOMPARE(list.switcherRowRect(0).top(), 38);
        QCOMPARE(list.headerRect(Group::repositories).top(), 118);
        QCOMPARE(list.switcherRowRect(2).top(), 148);
    }

    // Entering a row asks for it; leaving for a header or out of the list asks nothing, and the
    // same row entered again asks again. A click chooses the row under it.
    void hoverSelectsAndAClickChooses() {
        SwitcherList list;
        list.resize(680, 300);
        list.setRows(made({{Group::needsYou, 1}, {Group::other, 2}}));
        list.show();
        QSignalSpy hovered(&list, &SwitcherList::hovered);
        QSignalSpy chosen(&list, &SwitcherList::chosen);
        move(list, list.switcherRowRect(0).center());
        move(list, list.switcherRowRect(0).center() + QPoint(30, 3)); // within the same row
        move(list, list.switcherRowRect(2).center());
        move(list, list.headerRect(Group::other).center());
        // Leaving is sent to the list itself and not to its viewport.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&list, &leave);
        // Five steps give two signals: entering row 0 and entering row 2. The move within row 0,
        // the header and the leave add none.
        QCOMPARE(hovered.size(), 2);
        QCOMPARE(hovered[1][0].value<SwitcherRow::Target>(), list.rows()[2].target);
        // Row 2 was the last one asked for, yet entering it again counts, since the header and the
        // leave ended the hover.
        move(list, list.switcherRowRect(2).center());
        QCOMPARE(hovered.size(), 3);
        // Hits near the right edge and the top of the row, so its whole rectangle has to take
        // clicks, not just its text.
        click(list, QPoint(list.switcherRowRect(1).right() - 2,
                           list.switcherRowRect(1).top() + 1)); // an empty corner
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].value<SwitcherRow::Target>(), list.rows()[1].target);
        click(list, list.headerRect(Group::other).center());
        QCOMPARE(chosen.size(), 1);
    }

    // Read as every painted list is: the sections' headings, then each row as it shows, the current
    // one selected and followed; a press chooses it.
    void screenReadersReadTheRows() {
        Card card;
        QList<SwitcherRow> rows = made({{Group::needsYou, 1}, {Group::repositories, 2}});
        rows[0].status = QStringLiteral("Waiting");
        card.show(rows, rows[2].target);
        // A row's name joins title, detail and status with commas. Only row 0 was given a status,
        // so the others end after the detail.
        QCOMPARE(accessibleNames(card.list),
                 (QStringList{"Needs you", "row 0, repo · main, Waiting", "Repositories",
                              "row 1, repo · main", "row 2, repo · main"}));
        QCOMPARE(accessibleNames(card.list, QAccessible::Heading),
                 (QStringList{"Needs you", "Repositories"}));
        QVERIFY(accessibleChild(card.list, "row 2")->state().selected);
        QCOMPARE(accessibleOf(card.list)->focusChild()->text(QAccessible::Name), "row 2, repo · main");
        // Moving the current row must take the selected state off the old one and move the focus
        // child along.
        card.list->setCurrent(rows[0].target);
        QVERIFY(!accessibleChild(card.list, "row 2")->state().selected);
        QCOMPARE(accessibleOf(card.list)->focusChild()->text(QAccessible::Name).left(5), "row 0");

        QSignalSpy chosen(card.list, &SwitcherList::chosen);
        // Works through the accessibility interface without any mouse event, and must give the
        // same signal as a click.
        accessibleChild(card.list, "row 1")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].value<SwitcherRow::Target>(), rows[1].target);
    }

    void aRowIsScrolledJustIntoView() {
        SwitcherList list;
        list.resize(680, 400);
        // Twelve rows make 16 + 30 + 480 = 526 pixels in a view of 400, so the bar can go up to
        // 126.
        list.setRows(made({{Group::other, 12}}));
        list.show();
        QScrollBar* bar = list.verticalScrollBar();
        const auto scrollTo = [&](int row) {
            list.scrollTo(list.rows()[row].target);
            return bar->value();
        };
        // Row 8 covers 358 to 398, which is inside the first 400 pixels.
        QCOMPARE(scrollTo(8), 0); // wholly in sight already
        // Row 9 ends at 438, so the list moves by 438 - 400 = 38 and no further.
        QCOMPARE(scrollTo(9), 38);
        // bottom() is the last pixel inside the rectangle, so one more gives the edge.
        QCOMPARE(list.visibleRowRect(9).bottom() + 1, list.viewport()->height());
        QCOMPARE(scrollTo(10), 78);
        // Scrolled by 78, row 9 lies at 320 to 360 and is in sight, so the list stays where it is.
        QCOMPARE(scrollTo(9), 78);
        // Going up, the row's top is brought to the top of the view. Row 0 starts at 38, so its
        // header stays out of sight.
        QCOMPARE(scrollTo(0), 38);
        QCOMPARE(list.visibleRowRect(0).top(), 0);
        // Row 11 ends at 518, and 518 - 400 = 118, which is 8 short of the furthest position.
        QCOMPARE(scrollTo(11), 118); // the bottom padding stays below the last row
    }

    void theTitleKeepsItsWidthBeforeTheDetail() {
        SwitcherRow row = made({{Group::other, 1}})[0];
        row.title = QStringLiteral("Fix the login flow");
        row.detail =
            QStringLiteral("a-very-long-repository-name-indeed \u00b7 feature/some-long-branch-name");
        row.status = QStringLiteral("5m");
        SwitcherRowView::Layout laid = SwitcherRowView::layout(row, QRectF(0, 0, 360, 40));
        QCOMPARE(laid.titleText, row.title);
        // The detail gives way first and is cut in the middle, so both the start of the repository
        // name and the end of the branch stay readable.
        QVERIFY(laid.detailText.contains(QStringLiteral("\u2026")));
        QVERIFY(laid.detailText.startsWith(QStringLiteral("a-")));
        QVERIFY(laid.detailText.endsWith(QStringLiteral("name")));
        // The status keeps 12 pixels from the right edge and the detail 16 from the status. The
        // 0.01 allows for rounding in floating point.
        QVERIFY(laid.status.right() <= 360 - 12 + 0.01);
        QVERIFY(laid.detail.right() <= laid.status.left() - 16 + 0.01);

        // Too wide even on its own: the detail shrinks to a bare ellipsis, and only then is the
        // title cut, at its end.
        row.title = QString(80, QLatin1Char('w'));
        laid = SwitcherRowView::layout(row, QRectF(0, 0, 360, 40));
        QCOMPARE(laid.detailText, QStringLiteral("\u2026"));
        QVERIFY(laid.titleText.endsWith(QStringLiteral("\u2026")));
        QVERIFY(laid.titleText.startsWith(QStringLiteral("www")));
    }

    void softKeysAreAtLeastTheirSmallestSize() {
        // A single symbol is narrower than the least width, so the least size of 22 by 20 applies.
        QCOMPARE(Keycap::size(QStringLiteral("\u21a9"), Keycap::Look::soft), QSizeF(22, 20));
        const QSizeF wide = Keycap::size(QStringLiteral("Ctrl+Shift+\u21a9"), Keycap::Look::soft);
        QVERIFY(wide.width() > 22);
        // Beyond the least width a soft key is as wide as its text, rounded up to a whole pixel,
        // with no padding added.
        QCOMPARE(wide.width(),
                 std::ceil(
                     QFontMetricsF(Keycap::font(Keycap::Look::soft)).horizontalAdvance("Ctrl+Shift+\u21a9")));
    }

    void footerHintsFollowTheCurrentRow() {
        SwitcherFooter footer;
        const QList<SwitcherRow> rows = made({{Group::working, 1}, {Group::repositories, 1}});
        // With neither a hot key nor a row only the name is left; the hot key and the hints are
        // each added when they are set.
        QCOMPARE(footer.items(), QStringList{"corvask"});
        footer.setHotKey(QStringLiteral("Meta+Ctrl+Alt+A"));
        QCOMPARE(footer.items(), (QStringList{"corvask", "Meta+Ctrl+Alt+A"}));
        footer.setCurrentRow(rows[0]);
        QCOMPARE(footer.items(), (QStringList{"corvask", "Meta+Ctrl+Alt+A", "New Session",
                                              SwitcherFooter::newSessionKey(), "Open Session", "\u21a9"}));
        QCOMPARE(SwitcherFooter::newSessionKey(), QStringLiteral("Ctrl+\u21a9"));
        footer.setCurrentRow(rows[1]);
        // Index 4 is the label for opening, after the name, the hot key and the label and key for
        // a new session. It depends on whether the row is a session or a repository.
        QCOMPARE(footer.items()[4], QStringLiteral("Open Repository"));
        footer.setHotKey(std::nullopt);
        footer.setCurrentRow(std::nullopt); // no rows: no hints
        QCOMPARE(footer.items(), QStringList{"corvask"});
    }

    // Real sessions in all four groups, drawn light and dark.
    void drawsRowsOfRealSessions() {
        Linked repo;
        RecordingWatchers watchers;
        auto model = makeViewModel(repo.repo.path(), watchers);
        run(model.start());
        SessionStore& store = SessionStore::of(*model);
        // Four sessions over two worktrees, three with an agent and one plain shell, so that their
        // states can spread them over three groups.
        const auto waiting = store.open(SessionKind::claude, repo.linked, true);
        const auto idle = store.open(SessionKind::claude, repo.repo.path(), true);
        const auto busy = store.open(SessionKind::claude, repo.linked, true);
        const auto shell = store.open(SessionKind::shell, repo.repo.path(), true);
        // Fixed titles, so the checks below do not depend on the names that sessions get by
        // default.
        store.rename(*waiting, QStringLiteral("Migrate the settings store"));
        store.rename(*idle, QStringLiteral("Review the parser"));
        store.rename(*busy, QStringLiteral("Port the command-line flags"));
        // Sessions start on their own time, so the test waits for two of them to run before it
        // writes any status.
        QVERIFY(waitFor([&] { return shell->runState().isRunning() && waiting->runState().isRunning(); }));
        // Each status is appended and then read at once, and the read is waited for, so the state
        // is known before the rows are collected.
        QVERIFY(appendStatus(*waiting, "waiting\n"));
        QCoro::waitFor(waiting->readStatus());
        QVERIFY(appendStatus(*idle, "idle\n"));
        QCoro::waitFor(idle->readStatus());
        QVERIFY(appendStatus(*busy, "busy\n"));
        QCoro::waitFor(busy->readStatus());
        QCOMPARE(waiting->state(), AgentState::waiting);

        // The second recent is the root of the model whose sessions are listed, to see that it
        // does not appear twice.
        const QList<QUrl> recents = {QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/src/website")),
                                     model->root()};
        // The time is an argument, so the test can hand in one 400 seconds ahead without waiting.
        const QList<SwitcherRow> rows =
            SwitcherView::rows(SwitcherSession::collect({model.model()}), recents, QString(),
                               QDateTime::currentDateTime().addSecs(400));
        QCOMPARE(SwitcherList::presentGroups(rows),
                 (QList<Group>{Group::needsYou, Group::working, Group::other, Group::repositories}));
        // The waiting session comes first although others were opened after it, because its group
        // leads. The repositories come last.
        QCOMPARE(rows[0].title, QStringLiteral("Migrate the settings store"));
        QCOMPARE(rows.last().title, QStringLiteral("website"));

        Card card;
        card.show(rows, rows[0].target);
        // Five rows, four headers and the padding make 336. The rows are the four sessions and the
        // website; the model's own root adds none.
        QCOMPARE(card.list->height(), 40 * 5 + 30 * 4 + 16);
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&card.backdrop, dark);
            QVERIFY(saveGrab(card.backdrop, dark ? QStringLiteral("switcher-list-dark.png")
                                                 : QStringLiteral("switcher-list-light.png")));
        }
        // The sessions run real processes, so they are stopped before the model is left to settle.
        for (const auto& session : {waiting, idle, busy, shell})
            session->stop();
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(SwitcherListTest)
#include "test_switcher_list.moc"
