#include "app/model/repository_fixture.h"
#include "app/model/review_state.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/platform/appearance.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/launcher.h"
#include "app/sessions/pane_tree_view.h"
#include "app/sessions/session_body.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/sessions_panel.h"
#include "app/sessions/start_prompt.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/caption_label.h"
#include "app/ui/tabular_count.h"
#include "app/ui/tokens.h"
#include "kit/review/agent_request.h"
#include "support/artefacts.h"
#include "support/isolation.h"
#include "support/whole_text.h"
#include "support/widgets_test_main.h"

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

using namespace corvask;
using namespace corvask::testing;

namespace {

QStringList titles(const SessionsPanel& panel) {
    QStringList list;
    for (const SessionTab* tab : panel.tabs())
        list << tab->titleText();
    return list;
}

// A started model over a repository with one commit, its session store and the panel over them, shown.
struct PanelBench {
    TempRepo repo;
    RecordingWatchers watchers;
    ViewModel model;
    std::unique_ptr<SessionStore> store;
    std::unique_ptr<SessionsPanel> panel;

    explicit PanelBench(QSize size) {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        model = makeViewModel(repo.path(), watchers);
        run(model.start());
        store = std::make_unique<SessionStore>(repo.path());
        panel = std::make_unique<SessionsPanel>(*model, *store);
        panel->resize(size);
        panel->show();
    }
    ~PanelBench() { settle(*model); }
};

} // namespace

class SessionsPanelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { qputenv("SHELL", "/bin/bash"); }

    void labelsAreShortenedInTheMiddle() {
        const QString exact(32, QLatin1Char('a'));
        QCOMPARE(SessionTab::middleTruncated(exact, 32), exact);
        const QString longer = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456");
        QCOMPARE(SessionTab::middleTruncated(longer, 32),
                 QStringLiteral("abcdefghijklmno\u2026rstuvwxyz0123456"));
        QCOMPARE(SessionTab::middleTruncated(QStringLiteral("e\u0301") + longer, 32).left(3),
                 QStringLiteral("e\u0301a"));
    }

    // The panel over a real model and store: the launcher, tabs with numbers, a split tab with a
    // dimmed pane, the zoomed pane alone, and closing the other tabs.
    void thePanelOverRealSessions() {
        PanelBench bench(QSize(700, 420));
        const ViewModel& model = bench.model;
        SessionStore& store = *bench.store;
        SessionsPanel& panel = *bench.panel;
        QVERIFY(qobject_cast<Launcher*>(panel.content()));
        QVERIFY(titles(panel).isEmpty());
        // The narrow wrapped text below the title gets all the lines it needs.
        QCoreApplication::processEvents();
        for (const QLabel* label : panel.content()->findChildren<QLabel*>())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        // The title in the secondary ink, the description under it in the tertiary one.
        QList<Color> inks;
        for (const CaptionLabel* label : panel.content()->findChildren<CaptionLabel*>())
            inks << label->color();
        QCOMPARE(inks, (QList<Color>{Color::inkSecondary, Color::inkTertiary}));

        const QString here = WorktreeState::of(*model).selectedPath();
        store.open(SessionKind::shell, here, false);
        store.open(SessionKind::codex, here, false);
        store.open(SessionKind::shell, here, false);
        store.open(SessionKind::codex, std::nullopt, false);
        QTRY_COMPARE(panel.tabs().size(), 4);
        QCOMPARE(titles(panel), (QStringList{"Shell", "Codex", "Shell 2", "Codex 2 \u00b7 shared"}));

        // Tab titles follow a change of appearance while shown.
        Tokens::installApplicationPalette();
        auto titleInk = [&panel] {
            SessionTab* tab = panel.tabs().first();
            for (const QLabel* label : tab->findChildren<QLabel*>())
                if (label->text() == tab->titleText()) return label->palette().color(QPalette::WindowText);
            return QColor();
        };
        for (const bool dark : {true, false}) {
            QPalette system;
            system.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
            QGuiApplication::setPalette(system);
            QTRY_COMPARE(Appearance::shared().isDark(), dark);
            QTRY_COMPARE(titleInk().lightness() > 128, dark);
        }

        // A split tab: the focused pane is clear, the other dimmed.
        store.selectTab(store.worktreeTabs(here).front(), here);
        store.split(PaneAxis::horizontal, here, true);
        auto bodies = [&panel] {
            auto* panes = qobject_cast<PaneTreeView*>(panel.content());
            return panes ? panes->bodies() : QList<SessionBody*>();
        };
        QTRY_COMPARE(bodies().size(), 2);
        auto* panes = qobject_cast<PaneTreeView*>(panel.content());
        QVERIFY(panes->bodies()[0]->isDimmed());
        QVERIFY(!panes->bodies()[1]->isDimmed());
        QCOMPARE(panel.tabs().first()->closeToolTip(), QStringLiteral("Stop and close every pane"));
        // The pane count is drawn in tabular digits: every count takes the same width.
        const auto* count = panel.tabs().first()->findChild<TabularCount*>(QStringLiteral("paneCount"));
        QVERIFY(count);
        QCOMPARE(count->text(), QStringLiteral("+1"));
        QCOMPARE(TabularCount(QStringLiteral("+1"), Color::inkTertiary, count->font()).sizeHint(),
                 TabularCount(QStringLiteral("+8"), Color::inkTertiary, count->font()).sizeHint());
        std::shared_ptr<TerminalSession> running;
        for (const auto& session : store.sessions())
            if (session->runState().isRunning()) running = session;
        QVERIFY(running);
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&panel, dark);
            QTest::qWait(300); // new tabs and panes show on the next turns of the event loop
            // The running terminal takes the colours of the appearance it is shown in.
            QCOMPARE(running->terminalView()->colors().background.lightness() < 128, dark);
            QVERIFY(saveGrab(panel, dark ? "sessions-panel-dark.png" : "sessions-panel-light.png"));
        }

        store.toggleZoom(here);
        QTRY_VERIFY(qobject_cast<SessionBody*>(panel.content()));
        QVERIFY(!qobject_cast<SessionBody*>(panel.content())->isDimmed());
        store.toggleZoom(here);

        panel.closeOtherTabs(store.worktreeTabs(here).front());
        QTRY_COMPARE(panel.tabs().size(), 1);
        for (const auto& session : store.sessions())
            session->stop();
    }

    // "Start All Shells" counts the shells of its tab that are not running, as they start and stop.
    void startAllShellsFollowsItsTab() {
        PanelBench bench(QSize(700, 420));
        const ViewModel& model = bench.model;
        SessionStore& store = *bench.store;
        SessionsPanel& panel = *bench.panel;
        const QString here = WorktreeState::of(*model).selectedPath();
        const auto first = store.open(SessionKind::shell, here, false);
        store.split(PaneAxis::horizontal, here, false);
        store.split(PaneAxis::horizontal, here, false);
        auto offered = [&panel] {
            QSet<QString> tips;
            for (const QPushButton* all :
                 panel.content()->findChildren<QPushButton*>(QStringLiteral("startAllShells")))
                tips.insert(all->toolTip());
            return tips;
        };
        auto shells = [](int count) {
            return QSet<QString>{
                QStringLiteral("Start the %1 shells in this tab that are not running").arg(count)};
        };
        QTRY_COMPARE(offered(), shells(3));
        first->start(false);
        QTRY_COMPARE(offered(), shells(2));
        first->stop();
        QTRY_COMPARE(offered(), shells(3));
    }

    // In panes as narrow as a three-way split of the column, a start prompt's buttons and texts read
    // whole: the buttons go one under the other when they cannot sit side by side, and a title too
    // long for the pane takes two lines.
    void startPromptsReadWholeInNarrowPanes() {
        PanelBench bench(QSize(520, 760));
        SessionStore& store = *bench.store;
        SessionsPanel& panel = *bench.panel;
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QString here = WorktreeState::of(*bench.model).selectedPath();
        // An agent's pane, then two shells'.
        store.open(SessionKind::claude, here, false);
        store.split(PaneAxis::horizontal, here, false);
        store.split(PaneAxis::horizontal, here, false);
        QTRY_COMPARE(panel.content()->findChildren<StartPrompt*>().size(), 3);
        QCoreApplication::processEvents();
        int narrowest = panel.width();
        for (const StartPrompt* prompt : panel.content()->findChildren<StartPrompt*>())
            narrowest = std::min(narrowest, prompt->width());
        QVERIFY2(narrowest <= 180, qPrintable(QString::number(narrowest)));
        for (const StartPrompt* prompt : panel.content()->findChildren<StartPrompt*>()) {
            QList<const QWidget*> pieces;
            for (const QWidget* piece : prompt->findChildren<QWidget*>())
                if (!shownText(*piece).isEmpty()) pieces.append(piece);
            // The heading, the folder and the two buttons, and for the agent its note.
            QVERIFY(pieces.size() >= 4);
            const QStringList cut = cutReasons(pieces, *prompt);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        }
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&panel, dark);
            QCoreApplication::processEvents();
            QVERIFY(
                saveGrab(panel, dark ? "start-prompts-narrow-dark.png" : "start-prompts-narrow-light.png"));
        }
    }

    // Twelve tabs overflow the strip: it scrolls by its buttons and the wheel, the current tab is
    // always in sight, and numbers follow renames.
    void manyTabsScrollAndRenumber() {
        PanelBench bench(QSize(640, 300));
        const ViewModel& model = bench.model;
        SessionStore& store = *bench.store;
        SessionsPanel& panel = *bench.panel;
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QString here = WorktreeState::of(*model).selectedPath();
        for (int i = 0; i < 12; ++i)
            store.open(i % 3 == 2 ? SessionKind::codex : SessionKind::shell, here, false);
        QTRY_COMPARE(panel.tabs().size(), 12);
        QCOMPARE(titles(panel).mid(0, 4), (QStringList{"Shell", "Shell 2", "Codex", "Shell 3"}));

        auto inSight = [&panel](const SessionTab* tab) {
            const QRect shown(tab->mapTo(panel.strip()->viewport(), QPoint()), tab->size());
            return panel.strip()->viewport()->rect().contains(shown);
        };
        auto current = [&panel]() -> SessionTab* {
            for (SessionTab* tab : panel.tabs())
                if (tab->isActive()) return tab;
            return nullptr;
        };
        // The newest tab is the current one, at the far end, and in sight.
        QTRY_VERIFY(panel.scrollRightButton()->isVisible());
        QVERIFY(panel.scrollLeftButton()->isVisible());
        QTRY_VERIFY(current() && inSight(current()));
        QTRY_VERIFY(panel.scrollLeftButton()->isEnabled());
        QVERIFY(!panel.scrollRightButton()->isEnabled());
        QVERIFY(!inSight(panel.tabs().first()));
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&panel, dark);
            QCoreApplication::processEvents();
            QVERIFY(saveGrab(panel, dark ? "sessions-tabs-dark.png" : "sessions-tabs-light.png"));
        }

        // Selecting the first brings it into sight; the wheel and the buttons move the strip.
        store.selectTab(store.worktreeTabs(here).front(), here);
        QTRY_VERIFY(current() == panel.tabs().first() && inSight(panel.tabs().first()));
        QScrollBar* bar = panel.strip()->horizontalScrollBar();
        QCOMPARE(bar->value(), 0);
        QWheelEvent wheel(QPointF(10, 5), panel.strip()->viewport()->mapToGlobal(QPointF(10, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel.strip()->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
        const int wheeled = bar->value();
        panel.scrollRightButton()->click();
        QVERIFY(bar->value() > wheeled);
        panel.scrollLeftButton()->click();
        panel.scrollLeftButton()->click();
        QCOMPARE(bar->value(), 0);

        // Renaming the first shell renumbers the others at once.
        store.rename(*store.session(store.worktreeTabs(here).front().tree.ids().first()),
                     QStringLiteral("Build"));
        QTRY_COMPARE(titles(panel).mid(0, 4), (QStringList{"Build", "Shell", "Codex", "Shell 2"}));
        // So does a title the program in a tab gives its terminal.
        store.session(store.worktreeTabs(here).at(1).tree.ids().first())->screen().feed("\x1b]0;vim\x07");
        QTRY_COMPARE(titles(panel).mid(0, 4), (QStringList{"Build", "vim", "Codex", "Shell"}));
    }

    // The current tab reads whole in the strip once the layout has settled, whatever width the
    // column takes: narrowed, widened, or when the scroll buttons come and take room from the strip.
    void theCurrentTabStaysWholeInSight() {
        PanelBench bench(QSize(900, 300));
        SessionStore& store = *bench.store;
        SessionsPanel& panel = *bench.panel;
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QString here = WorktreeState::of(*bench.model).selectedPath();
        for (int i = 0; i < 6; ++i)
            store.open(i % 2 ? SessionKind::claude : SessionKind::shell, here, false);
        QTRY_COMPARE(panel.tabs().size(), 6);
        auto whole = [&panel] {
            for (const SessionTab* tab : panel.tabs()) {
                if (!tab->isActive()) continue;
                const QRect shown(tab->mapTo(panel.strip()->viewport(), QPoint()), tab->size());
                return tab->width() >= tab->sizeHint().width() &&
                       panel.strip()->viewport()->rect().contains(shown);
            }
            return false;
        };
        const struct {
            int tab;
            int width;
        } steps[] = {{5, 900}, {5, 560}, {5, 380}, {3, 380}, {3, 1000}, {3, 400}, {1, 400}, {1, 360}};
        int selected = -1;
        for (const auto& [tab, width] : steps) {
            if (std::exchange(selected, tab) != tab)
                store.selectTab(store.worktreeTabs(here).at(size_t(tab)), here);
            panel.resize(width, 300);
            QTRY_VERIFY2(whole(), qPrintable(QStringLiteral("tab %1 at %2").arg(tab).arg(width)));
        }
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&panel, dark);
            QCoreApplication::processEvents();
            QVERIFY(saveGrab(panel, dark ? QStringLiteral("sessions-tabs-narrow-dark.png")
                                         : QStringLiteral("sessions-tabs-narrow-light.png")));
        }
    }

    // A new session in the selected worktree, review closed; a blank task sends nothing and a task is
    // held cleaned until the program inside takes pasted input (bash here does not: its output is parsed
    // as it comes, so its prompt could otherwise take the task at once).
    void startingAnAgentOpensASessionAndHoldsItsTask() {
        const QString inputrc = testing::home() + QStringLiteral("/.inputrc");
        QFile settings(inputrc);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("set enable-bracketed-paste off\n");
        settings.close();
        const auto removeSettings = qScopeGuard([&] { QFile::remove(inputrc); });
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        ReviewState::of(*model).setIsReviewing(true);
        WorktreeOperations::of(*model).startAgent(SessionKind::shell, QStringLiteral("  \n "));
        QVERIFY(!ReviewState::of(*model).isReviewing());
        SessionStore& store = SessionStore::of(*model);
        QCOMPARE(store.worktreeSessions(WorktreeState::of(*model).selectedPath()).size(), 1);
        QVERIFY(store.activeSession(WorktreeState::of(*model).selectedPath())->runState().isRunning());
        QVERIFY(!store.activeSession(WorktreeState::of(*model).selectedPath())->pending());

        WorktreeOperations::of(*model).startAgent(SessionKind::shell, QStringLiteral(" run the tests\x03 "));
        QCOMPARE(store.worktreeSessions(WorktreeState::of(*model).selectedPath()).size(), 2);
        QCOMPARE(store.activeSession(WorktreeState::of(*model).selectedPath())->pending(),
                 AgentRequest::sanitized(QStringLiteral("run the tests\x03")));
        for (const auto& session : store.sessions())
            session->stop();
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(SessionsPanelTest)
#include "test_sessions_panel.moc"
