#include "app/model/front_repository.h"
#include "app/model/repository_registry.h"
#include "app/model/review_operations.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/repository_window.h"
#include "app/shell/shell_fakes.h"
#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/registered_model.h"
#include "support/session_helpers.h"
#include "support/temp_repo.h"
#include "support/terminal_screen.h"

#include <QFile>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

namespace {

// Logs the terminal's size at every SIGWINCH and draws a screen for it, as a full-screen agent does: a
// rule as wide as the terminal, then a line in italics. Like the agents, it draws again only for a size
// it has not drawn: signals that land together come as one, so a size that passed and came back goes
// unseen, and the terminal keeps what the passing size cut.
constexpr char sizeReporter[] = R"(import os, signal, sys
log = sys.argv[1]
drawn = None
def draw(*_):
    global drawn
    size = os.get_terminal_size(0)
    with open(log, 'a') as out:
        out.write(f'{size.columns} {size.lines}\n')
    if size == drawn:
        return
    drawn = size
    sys.stdout.write('\x1b[2J\x1b[H' + '=' * size.columns + '\r\n\x1b[3mNew file not yet staged\x1b[m\r\n')
    sys.stdout.flush()
draw()
signal.signal(signal.SIGWINCH, draw)
while True:
    signal.pause()
)";

QList<QSize> sizesIn(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QSize> sizes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) sizes.append(QSize(parts[0].toInt(), parts[1].toInt()));
    }
    return sizes;
}

} // namespace

// A session's terminal hidden and shown again through the window's own columns, with a real program on
// the pseudo-terminal.
class TerminalPaneShowingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }
    void init() { shell = std::make_unique<FakeShell>(); }
    void cleanup() {
        shell.reset();
        QCoreApplication::processEvents();
        FrontRepository::shared().setModel(nullptr);
    }

    // Shown again, the terminal tells its program at most one size, the one it ends at: a size from a
    // layout still under way would reach the program as a narrow screen and a second redraw, or, with
    // both signals landing together, as a screen cut narrow that the program never draws again. The
    // kernel signals only a change, so a signal at the size the program had means a size in between.
    void aShownTerminalSendsOnlyItsFinalSize_data() {
        QTest::addColumn<bool>("split");
        QTest::newRow("alone in its tab") << false;
        QTest::newRow("in a split tab") << true; // a split inside the column, laid out after it
    }

    void aShownTerminalSendsOnlyItsFinalSize() {
        QFETCH(bool, split);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(!WorktreeState::of(*model).selectedPath().isEmpty(), 20000);
        testing::setReviewing(*model, true);

        const auto session = SessionStore::of(*model).open(SessionKind::shell, repo.path(), true);
        TerminalEmulator& screen = session->screen();
        QVERIFY(waitForText(screen, QStringLiteral("READY>")));
        const QString script = repo.path() + QStringLiteral("/.git/size_reporter.py");
        const QString log = repo.path() + QStringLiteral("/.git/sizes.log");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sizeReporter);
        file.close();
        screen.write(QStringLiteral("exec python3 '%1' '%2'\r").arg(script, log).toUtf8());
        QVERIFY(waitFor([&] { return !sizesIn(log).isEmpty(); }));
        QVERIFY(waitForText(screen, QStringLiteral("New file not yet staged")));
        if (split) {
            const auto beside = SessionStore::of(*model).split(PaneAxis::horizontal, repo.path(), true);
            QVERIFY(waitForText(beside->screen(), QStringLiteral("READY>")));
        }
        QTest::qWait(200); // what the layout had still to do
        const QSize shown(screen.columns(), screen.rows());
        QVERIFY2(shown.width() > 30, qPrintable(QString::number(shown.width())));
        QCOMPARE(sizesIn(log).last(), shown);
        AgentTerminalView* view = session->terminalView();

        const QString rule(shown.width(), u'=');
        int wholeScreens = 0;
        QStringList faults;
        for (int round = 0; round < 20; ++round) {
            const qsizetype before = sizesIn(log).size(); // hidden, it sends no size either
            WindowPresentation::of(*model)->toggleTerminal();
            QTRY_VERIFY(!view->isVisible());
            QTest::qWait(100); // hidden for a while, as a user leaves it: the window lays out without it
            WindowPresentation::of(*model)->toggleTerminal();
            QTRY_VERIFY(view->isVisible());
            QTest::qWait(200); // any later size would be sent by now
            QCOMPARE(QSize(screen.columns(), screen.rows()), shown);
            const QList<QSize> signalled = sizesIn(log).mid(before);
            if (!signalled.isEmpty())
                faults << QStringLiteral("round %1: %2 signals, the first at %3 columns")
                              .arg(round)
                              .arg(signalled.size())
                              .arg(signalled.first().width());
            if (screen.lineText(screen.scrollbackLines()).text.trimmed() == rule) ++wholeScreens;
        }
        faults.prepend(QStringLiteral("%1 of 20 screens whole").arg(wholeScreens));
        QVERIFY2(faults.size() == 1 && wholeScreens == 20, qPrintable(faults.join(QStringLiteral("; "))));

        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&window, dark);
            QTest::qWait(100);
            QVERIFY(saveGrab(window, QStringLiteral("terminal-shown-again-%1-%2.png")
                                         .arg(split ? QStringLiteral("split") : QStringLiteral("alone"),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        for (const auto& each : SessionStore::of(*model).sessions()) {
            each->stop();
            QVERIFY(waitFor([&] { return !each->runState().isRunning(); }));
        }
    }
};

CORVASK_SESSIONS_TEST_MAIN(TerminalPaneShowingTest)
#include "test_terminal_pane_showing.moc"
