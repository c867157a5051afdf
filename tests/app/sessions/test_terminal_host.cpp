/*
 * Checks how a session's one terminal view moves between host widgets, how a look reaches that
 * view, and what the start prompt offers and says. Most cases feed bytes straight into the
 * session's screen or call processEnded() by hand, so that no program has to run; the others start
 * a real shell and stop it again. Looks go in through TerminalHost::update and are read back from
 * the view, with window grabs saved as pictures. main() has to set up the isolated home and the
 * work folder before the tests run, because new sessions are given that folder.
 */
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/start_prompt.h"
#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_look.h"
#include "support/artefacts.h"
#include "support/fixture_fonts.h"
#include "support/isolation.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace corvask;

namespace {

// Empty until main() fills it in, so newSession() must not be called from a static initialiser.
QString workDir;

std::shared_ptr<TerminalSession> newSession(SessionKind kind) {
    return std::make_shared<TerminalSession>(QUuid::createUuid(), kind, std::nullopt, workDir);
}

// Looks the label up by object name and dereferences it unchecked, so a prompt without that label
// crashes the test instead of failing it.
QString headingOf(const StartPrompt& prompt) {
    return prompt.findChild<QLabel*>(QStringLiteral("startPromptHeading"))->text();
}

// Sends press, move and release straight to the viewport, in its own coordinates. The move names
// no button as its cause but lists the left one as held, which is how Qt describes a drag; by the
// release none is held.
void dragAcross(TerminalView& view, QPointF from, QPointF to) {
    QWidget* area = view.viewport();
    QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(area, &release);
}

// A shell session's terminal in a window of its own, shown.
struct HostedTerminal {
    // Declared before the window so that it outlives it: the window is destroyed first and takes
    // its child, the host, along. The raw pointers below own nothing.
    std::shared_ptr<TerminalSession> session = newSession(SessionKind::shell);
    QWidget window;
    TerminalHost* host = nullptr;
    AgentTerminalView* view = nullptr;

    // Starts no process; tests feed the screen themselves. The host is created before the view is
    // fetched, so the view is already in place when a test uses it.
    explicit HostedTerminal(QSize size) {
        window.resize(size);
        host = new TerminalHost(session, &window);
        host->resize(size);
        window.show();
        view = session->terminalView();
    }
};

} // namespace

class TerminalHostTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The newest container shows the terminal; when it goes, the older one takes it back, and the
    // process and its screen are the same throughout.
    void theNewestContainerHostsTheView() {
        auto session = newSession(SessionKind::shell);
        session->start(false);
        QWidget window;
        window.resize(600, 400);
        // Both hosts belong to the window through Qt's parent link, so the older one needs no
        // delete; deleting the newer by hand also takes it off the window's list of children.
        auto* older = new TerminalHost(session, &window);
        older->resize(300, 200);
        window.show();
        AgentTerminalView* view = session->terminalView();
        QCOMPARE(view->parentWidget(), older);
        QCOMPARE(view->geometry().topLeft(), QPoint(TerminalHost::leftMargin, TerminalHost::topMargin));
        // There is a margin on the left but none on the right, so the view reaches the host's
        // right edge.
        QCOMPARE(view->width(), 300 - TerminalHost::leftMargin);

        auto* newer = new TerminalHost(session, &window);
        newer->resize(300, 200);
        QCOMPARE(view->parentWidget(), newer);
        // An update of the older host must not pull the view back while the newer one lives; a
        // refresh of a container in the background would otherwise steal the terminal.
        older->update(TerminalColors::dark(), view->terminalFont(), view->terminalFontSize(), false);
        QCOMPARE(view->parentWidget(), newer);

        // Qt deletes a widget's children along with it, so the host has to let the view go before
        // its own base destructor runs. Until another host updates, the session has none.
        delete newer;
        QVERIFY(session->terminalView() == view);
        QVERIFY(!session->host);
        older->update(TerminalColors::dark(), view->terminalFont(), view->terminalFontSize(), true);
        QCOMPARE(view->parentWidget(), older);
        QCOMPARE(view->geometry().topLeft(), QPoint(TerminalHost::leftMargin, TerminalHost::topMargin));
        QCOMPARE(view->appliedColors(), TerminalColors::dark());
        // Focus may arrive only once the event loop has run, so this check retries, unlike the
        // ones above.
        QTRY_VERIFY(view->hasFocus());
        QVERIFY(session->runState().isRunning());
        session->stop();
    }

    // The look's size reaches the view through its host as it is, half points too; grabbed with text, a
    // selection and the cursor, in light and in dark.
    void aFractionalSizeReachesTheViewWhole() {
        HostedTerminal terminal({560, 190});
        // The names are bound by reference to the members in the order of their declaration, so
        // reordering HostedTerminal would change what each name means here.
        auto& [session, window, host, view] = terminal;
        window.activateWindow();
        session->screen().feed(
            "\x1b[1;32muser@corvask\x1b[0m:\x1b[1;34m~/src\x1b[0m$ git log --oneline -2\r\n"
            "\x1b[33m4a24a30\x1b[0m Draw fractional terminal font sizes at their size\r\n"
            "\x1b[33m01a884e\x1b[0m Keep the events going while the end waits\r\n"
            "\x1b[1;32muser@corvask\x1b[0m:\x1b[1;34m~/src\x1b[0m$ gjpqy|_");
        TerminalLook& look = TerminalLook::shared();
        qreal lastHeight = 0;
        for (const double delta : {0.0, 0.5}) {
            look.setSizeDelta(delta);
            const QString size = QString::number(look.fontSize());
            for (const bool dark : {false, true}) {
                host->update(look.colors(dark), look.font(), look.fontSize(), true);
                QCOMPARE(view->terminalFontSize(), look.fontSize());
                // The view answers with the font it was given, so the next update of an equal look (a
                // focus or dimming change) keeps its glyphs rather than set the font again.
                QCOMPARE(view->terminalFont(), look.font());
                QTRY_VERIFY(view->hasFocus());
                const QSizeF cell = view->cellSize();
                // Row 1.5 is the middle of the second line and column 8 lies just past `4a24a30 `,
                // at the D of Draw. Row 2.5 and column 12 end the drag after `01a884e Keep`, which
                // is 7 + 1 + 4 characters. Measured in cells, the same drag picks the same text at
                // both sizes.
                dragAcross(*view, QPointF(8 * cell.width(), 1.5 * cell.height()),
                           QPointF(12 * cell.width(), 2.5 * cell.height()));
                QCOMPARE(view->selectedText(), QStringLiteral("Draw fractional terminal font sizes at their "
                                                              "size\n01a884e Keep"));
                QVERIFY(testing::saveGrab(
                    window, QStringLiteral("terminal-size-%1-%2.png")
                                .arg(size, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
            // The first round compares with 0; the second fails if the half point was rounded away
            // and the cells kept their height.
            QVERIFY2(view->cellSize().height() > lastHeight, qPrintable(size));
            lastHeight = view->cellSize().height();
        }
        // The look is shared across the process, so the change in size is taken back for whatever
        // uses it next.
        look.setSizeDelta(0);
    }

    // A style's own font draws the terminal when fontconfig does not call it monospaced: one with wide
    // icons, as the Nerd Font families have. Its letters lean, so the grab differs from the system's
    // fixed font; grabbed in light and in dark.
    void aStyleFontWithWideIconsDrawsTheTerminal() {
        QVERIFY(testing::loadFixtureFonts());
        HostedTerminal terminal({560, 110});
        auto& [session, window, host, view] = terminal;
        session->screen().feed("\x1b[1;32muser@corvask\x1b[0m:\x1b[1;34m~/src\x1b[0m$ git status\r\n"
                               "\xee\x82\xa0 main  \xef\x81\xbb src/  Nerd Font icons\r\n$ ");
        // A look of its own, so the style applied below does not leak into the shared one.
        TerminalLook look;
        const auto grab = [&](bool dark) {
            host->update(look.colors(dark), look.font(), look.fontSize(), true);
            return window.grab().toImage();
        };
        // Has to be taken before the style is applied, as it is the picture to compare with. It is
        // a light one, so only the light grab is held against it below: a dark one would differ by
        // its colours alone.
        const QImage systemFont = grab(false);
        TerminalStyle style;
        style.fontFamily = testing::fixtureNerd;
        look.apply(std::optional(style));
        for (const bool dark : {false, true}) {
            const QImage shot = grab(dark);
            // QFontInfo tells the family really used after font matching; the QFont itself would
            // repeat the requested name even if another font stood in.
            QCOMPARE(QFontInfo(view->terminalFont()).family(), testing::fixtureNerd);
            if (!dark) QVERIFY(shot != systemFont);
            QVERIFY(shot.save(
                testing::artefactPath(QStringLiteral("terminal-nerd-font-%1.png")
                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
        }
    }

    void promptsNameTheSessionAndStartIt() {
        auto codex = newSession(SessionKind::codex);
        StartPrompt agentPrompt(codex, {});
        QCOMPARE(headingOf(agentPrompt), QStringLiteral("Codex"));
        QVERIFY(agentPrompt.findChild<QPushButton*>(QStringLiteral("resumeConversation")));
        QVERIFY(agentPrompt.findChild<QPushButton*>(QStringLiteral("newConversation")));
        // Reports an end without any process having run. A status appears in brackets, and
        // std::nullopt, an end without a known status, leaves the brackets out.
        codex->processEnded(1);
        QCOMPARE(StartPrompt::heading(*codex), QStringLiteral("Codex exited (1)"));
        codex->processEnded(std::nullopt);
        QCOMPARE(StartPrompt::heading(*codex), QStringLiteral("Codex exited"));

        // After a failure the prompt says what the program said last, a wrapped line whole.
        codex->screen().feed("starting\r\nERROR: No saved session found with ID 01a2. Run `codex resume` "
                             "without an ID to choose from existing sessions.\r\n\r\n  \r\n");
        const QString said = QStringLiteral("ERROR: No saved session found with ID 01a2. Run `codex resume` "
                                            "without an ID to choose from existing sessions.");
        // Only the failing status 1 yields the words; 0 and an unknown status yield none, though
        // the screen still holds the same text.
        for (const auto& [status, words] :
             {std::pair{std::optional<int>(1), said}, std::pair{std::optional<int>(0), QString()},
              std::pair{std::optional<int>(), QString()}}) {
            codex->processEnded(status);
            QCOMPARE(StartPrompt::lastWords(*codex), words);
            // Made anew for each status, after processEnded(), so that it is built from the state
            // under test. A missing label counts as empty text.
            StartPrompt failed(codex, {});
            auto* shown = failed.findChild<QLabel*>(QStringLiteral("startPromptLastWords"));
            QCOMPARE(shown ? shown->text() : QString(), words);
        }

        QList<std::shared_ptr<TerminalSession>> shells = {
            newSession(SessionKind::shell), newSession(SessionKind::shell), newSession(SessionKind::shell)};
        // The prompt is for the middle shell, yet the button's count takes in all three, its own
        // included.
        StartPrompt shellPrompt(shells[1], shells);
        QVERIFY(!shellPrompt.findChild<QPushButton*>(QStringLiteral("resumeConversation")));
        auto* all = shellPrompt.findChild<QPushButton*>(QStringLiteral("startAllShells"));
        QCOMPARE(all->toolTip(), QStringLiteral("Start the 3 shells in this tab that are not running"));
        // click() runs the connected slots before it returns, so the shells can be checked
        // straight away.
        all->click();
        for (const auto& shell : shells) {
            QVERIFY(shell->runState().isRunning());
            shell->stop();
        }
        // With no other shell in the tab, a button to start them all would add nothing to the
        // prompt.
        StartPrompt alone(shells[0], {shells[0]});
        QVERIFY(!alone.findChild<QPushButton*>(QStringLiteral("startAllShells")));
    }
};

// The order counts: Qt reads the platform when QApplication is built, and the home folder is asked
// for after isolate(). A platform already set in the environment is kept, with offscreen as the
// fallback. SHELL is fixed before any session starts, so the outcome does not hang on the login
// shell of whoever runs the tests.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    testing::isolate();
    qputenv("SHELL", "/bin/bash");
    workDir = testing::home() + QStringLiteral("/work");
    QDir().mkpath(workDir);
    TerminalHostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_terminal_host.moc"
