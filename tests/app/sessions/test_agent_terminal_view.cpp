/*
 * Drives AgentTerminalView with a real bash and checks how its draft count follows keys, pastes
 * and input-method text, and how it handles colours and scheme reports. A key press first passes
 * KeyMonitor, an event filter on the application that calls noteKeystroke, and then reaches the
 * view, which handles it for the terminal. The tests read the count through draft() while holding
 * its lock. The view must have focus for this, because the filter passes over keys meant for
 * anything else.
 */
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/keystroke_from_key_event.h"
#include "app/terminal/terminal_look.h"
#include "support/terminal_screen.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

using namespace corvask;
using testing::screenText;
using testing::waitForText;

namespace {

// What the application's key monitor does for the view that has focus, before the view gets the key.
class KeyMonitor : public QObject {
  public:
    QList<int> lastTypedSeen; // `lastTyped` right after each count step

    // Returns false on each path, so the view still receives the key after it was counted. Being
    // installed on the application, the filter sees the events of all its objects; comparing the
    // target with the focused view keeps presses sent elsewhere out of the count.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* view = qobject_cast<AgentTerminalView*>(QApplication::focusWidget());
        if (event->type() != QEvent::KeyPress || !view || object != view) return false;
        view->noteKeystroke(keystrokeFromKeyEvent(*static_cast<QKeyEvent*>(event), view->hasMarkedText()));
        std::lock_guard guard(view->draft().lock);
        lastTypedSeen << view->draft().lastTyped;
        return false;
    }
};

int lengthOf(AgentTerminalView& view) {
    std::lock_guard guard(view.draft().lock);
    return view.draft().length;
}

int lastTypedOf(AgentTerminalView& view) {
    std::lock_guard guard(view.draft().lock);
    return view.draft().lastTyped;
}

// Start-up files are skipped and the environment is fixed, so the prompt and the wording of
// messages do not depend on the machine's settings. The caller's arguments come last because bash
// wants its long options before single-letter ones such as -i and -c.
PtyLaunch bash(const QStringList& arguments) {
    PtyLaunch launch;
    launch.program = QStringLiteral("/bin/bash");
    launch.arguments = QStringList({QStringLiteral("--norc"), QStringLiteral("--noprofile")}) + arguments;
    launch.environment = {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
                          QStringLiteral("HOME=") + testing::home(), QStringLiteral("PS1=READY> "),
                          QStringLiteral("LANG=C.UTF-8")};
    return launch;
}

// A view with an emulator of its own, as its session would hand it one.
std::unique_ptr<AgentTerminalView> newView() {
    auto* emulator = new TerminalEmulator;
    auto view = std::make_unique<AgentTerminalView>(emulator);
    emulator->setParent(view.get()); // goes after the view has let go of it
    return view;
}

TerminalEmulator& terminalOf(AgentTerminalView& view) {
    return *view.emulator();
}

// Activation and focus are requested and then events are processed once, so that they can take
// effect before the first key is sent. Without focus the key monitor would ignore the keys and the
// count would stay at 0.
std::unique_ptr<AgentTerminalView> shownView() {
    auto view = newView();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(14);
    view->setTerminalFont(font);
    view->resize(900, 300);
    view->show();
    view->activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();
    return view;
}

// An empty preedit ends a running composition. The commit string is set only if there is one, so a
// plain preedit step commits nothing.
void compose(AgentTerminalView& view, const QString& preedit, const QString& commit = {}) {
    QInputMethodEvent event(preedit, {});
    if (!commit.isEmpty()) event.setCommitString(commit);
    QApplication::sendEvent(&view, &event);
}

// Only one entry differs from the dark palette, so two results are equal exactly when their values
// are.
TerminalColors paletteWith(std::uint8_t value) {
    TerminalColors colors = TerminalColors::dark();
    colors.ansi[3] = RGB(value, value, value);
    return colors;
}

} // namespace

class AgentTerminalViewTest : public QObject {
    Q_OBJECT

    KeyMonitor monitor;

    // A view running an interactive bash at its prompt (bracketed paste on).
    std::unique_ptr<AgentTerminalView> viewAtPrompt() {
        auto view = shownView();
        terminalOf(*view).start(bash({QStringLiteral("-i")}));
        // Null tells the caller that no prompt came in time; the tests check for it before they
        // use the view.
        if (!waitForText(terminalOf(*view), QStringLiteral("READY>"))) return nullptr;
        return view;
    }

  private Q_SLOTS:
    void initTestCase() { qApp->installEventFilter(&monitor); }
    // The monitor lives as long as the test object, so what an earlier test typed has to be
    // cleared.
    void init() { monitor.lastTypedSeen.clear(); }

    // Each key is counted before the view gets it; once the view has handled it, lastTyped is 0 again.
    void keysMoveTheCount() {
        auto view = viewAtPrompt();
        QVERIFY(view);
        QTest::keyClick(view.get(), Qt::Key_A);
        // QTest sends a press of the Shift key itself ahead of B, so the two clicks reach the
        // monitor as three presses.
        QTest::keyClick(view.get(), Qt::Key_B, Qt::ShiftModifier);
        QCOMPARE(lengthOf(*view), 2);
        QCOMPARE(monitor.lastTypedSeen, QList<int>({1, 0, 1})); // the Shift key alone adds nothing
        QCOMPARE(lastTypedOf(*view), 0);
        QTest::keyClick(view.get(), Qt::Key_Backspace);
        QCOMPARE(lengthOf(*view), 1);
        // Backspace has taken the B away, so bash is asked to run a. Its error message shows that
        // the keys reached the terminal as well as the count.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(lengthOf(*view), 0);
        QVERIFY(waitForText(terminalOf(*view), QStringLiteral("bash: a: command not found")));
    }

    void pastesCountOnlyInsideBracketedPaste() {
        auto view = viewAtPrompt();
        QVERIFY(view);
        QVERIFY(terminalOf(*view).bracketedPasteEnabled());
        // The count is in characters as a reader sees them: five letters, a space and one emoji
        // make 7, although the emoji with its skin tone is two code points.
        view->pasteText(QStringLiteral("héllo 👍🏽"));
        QCOMPARE(lengthOf(*view), 7);
        QTest::keyClick(view.get(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(lengthOf(*view), 0);

        // Written straight to the emulator, this text passes neither the key monitor nor the
        // view's paste, so the count remains 0.
        terminalOf(*view).write("cat\r"); // bash leaves bracketed paste off while cat runs
        QTRY_VERIFY_WITH_TIMEOUT(!terminalOf(*view).bracketedPasteEnabled(), 30000);
        view->pasteText(QStringLiteral("plain"));
        QCOMPARE(lengthOf(*view), 0);
    }

    // The key that came before a composition stays counted; the committed text is added.
    void compositionKeepsTheCount() {
        auto view = viewAtPrompt();
        QVERIFY(view);
        QTest::keyClick(view.get(), Qt::Key_X);
        compose(*view, QStringLiteral("n"));
        QVERIFY(view->hasMarkedText());
        QCOMPARE(lengthOf(*view), 1);
        // Preedit text is not counted while it changes. The x gives 1, the commit of two
        // characters makes 3, and the single é after it makes 4.
        compose(*view, QStringLiteral("ni"));
        compose(*view, QString(), QStringLiteral("你好"));
        QVERIFY(!view->hasMarkedText());
        QCOMPARE(lengthOf(*view), 3);
        // A commit without a composition never passed the key monitor as a key press.
        compose(*view, QString(), QStringLiteral("é"));
        QCOMPARE(lengthOf(*view), 4);
        QCOMPARE(lastTypedOf(*view), 0);
        QVERIFY2(waitForText(terminalOf(*view), QStringLiteral("READY> x你好é")),
                 qPrintable(screenText(terminalOf(*view))));
    }

    void pastesCopiedFilesAsQuotedPaths() {
        QTemporaryDir folder;
        const QString a = folder.filePath(QStringLiteral("a b"));
        const QString c = folder.filePath(QStringLiteral("c"));
        auto view = viewAtPrompt();
        QVERIFY(view);
        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(c)});
        // When the clipboard offers both, the file paths must win over this text.
        files->setText(QStringLiteral("ignored"));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(files);
        view->paste();
        // The space inside the first name gets a backslash, and a bare space separates the two
        // paths. The files need not exist, as only their names are pasted.
        const QString typed =
            QString(a).replace(QLatin1Char(' '), QStringLiteral("\\ ")) + QLatin1Char(' ') + c;
        QVERIFY2(waitForText(terminalOf(*view), QStringLiteral("READY> ") + typed),
                 qPrintable(screenText(terminalOf(*view))));
        // Backslashes and the separating space count too, because they are part of what stands on
        // the command line.
        QCOMPARE(lengthOf(*view), DraftTracker::characterCount(typed));

        QGuiApplication::clipboard()->setText(QStringLiteral(" plain words"));
        view->paste();
        QVERIFY(waitForText(terminalOf(*view), typed + QStringLiteral(" plain words")));
    }

    void pastedPathsTakeOnlyFiles() {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b")),
                       QUrl::fromLocalFile(QStringLiteral("/tmp/it's"))});
        // Space and apostrophe each get a backslash in front, so the shell reads two words, one
        // for each file.
        QCOMPARE(AgentTerminalView::pastedPaths(files), QStringLiteral("/tmp/a\\ b /tmp/it\\'s"));
        // Files with a web address among them: the ordinary paste, which keeps all of them.
        QMimeData mixed;
        mixed.setUrls({QUrl(QStringLiteral("https://example.com/x")),
                       QUrl::fromLocalFile(QStringLiteral("/tmp/it's"))});
        // An empty result means that there are no paths to type and the ordinary paste should go
        // ahead.
        QCOMPARE(AgentTerminalView::pastedPaths(mixed), QString());
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.com/x"))});
        QCOMPARE(AgentTerminalView::pastedPaths(web), QString());
    }

    void equalColoursAreNotAppliedAgain() {
        auto owned = newView();
        AgentTerminalView& view = *owned;
        QVERIFY(!view.appliedColors());
        const TerminalColors colors = paletteWith(128);
        view.applyColors(colors);
        QCOMPARE(view.appliedColors(), colors);
        // Eight bits widen to sixteen by a factor of 257: 128 becomes 32896, and 255 becomes 65535
        // further down.
        QCOMPARE(view.colors().ansi[3].rgba64().red(), quint16(32896));
        QCOMPARE(view.colors(), AgentTerminalView::viewColors(colors));

        // Colours set past the view's back stay when the same colours come again, and go for new ones.
        TerminalViewColors other;
        other.background = Qt::white;
        // The cast picks the base class's function, which leaves the view's record of applied
        // colours at the old palette. The next call with that palette therefore changes nothing,
        // and the white background survives.
        static_cast<TerminalView&>(view).applyColors(other);
        view.applyColors(colors);
        QCOMPARE(view.colors().background, QColor(Qt::white));
        view.applyColors(paletteWith(255));
        QCOMPARE(view.colors().ansi[3].rgba64().red(), quint16(65535));
    }

    // A program that asked for scheme reports hears the scheme again whenever the window is activated.
    void reportsTheSchemeOnActivation_data() {
        QTest::addColumn<bool>("asks");
        QTest::newRow("asked") << true;
        QTest::newRow("not asked") << false;
    }
    void reportsTheSchemeOnActivation() {
        QFETCH(bool, asks);
        auto view = shownView();
        view->applyColors(TerminalColors::dark());
        // With line mode and echo off, head gets bytes as they arrive and typed input does not
        // show up by itself. The optional escape sequence asks for scheme reports. The expected
        // report is exactly nine bytes long: ESC, [, ?, three digits, a semicolon, 1 and n. od
        // prints the ESC as 033.
        const QString script = QStringLiteral("stty -icanon -echo; %1 echo LISTENING; head -c 9 | od -An -c")
                                   .arg(asks ? QStringLiteral("printf '\\e[?2031h';") : QString());
        terminalOf(*view).start(bash({QStringLiteral("-c"), script}));
        QVERIFY(waitForText(terminalOf(*view), QStringLiteral("LISTENING")));

        // A second window takes the activation away, so that the view can be activated anew while
        // the script is listening.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isActiveWindow(), 30000);
        view->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(view->isActiveWindow(), 30000);
        QCoreApplication::processEvents();
        // If a report came, it has already filled the nine bytes and these letters go unread. If
        // none came, they are the first nine bytes, and seeing them printed proves that nothing
        // was sent before.
        terminalOf(*view).write("abcdefghi");
        QTRY_VERIFY_WITH_TIMEOUT(
            screenText(terminalOf(*view))
                .remove(QLatin1Char(' '))
                .contains(asks ? QStringLiteral("033[?997;1n") : QStringLiteral("abcdefghi")),
            30000);
    }

    // Pictures of the view in the look's own dark and light colours, for people to look at.
    void picturesInLightAndDark() {
        for (const bool dark : {true, false}) {
            auto view = shownView();
            view->setTerminalFont(TerminalLook::shared().font());
            view->applyColors(TerminalLook::shared().colors(dark));
            terminalOf(*view).start(bash({QStringLiteral("-i")}));
            QVERIFY(waitForText(terminalOf(*view), QStringLiteral("READY>")));
            // The sum is worked out by bash, so DONE42 appears only in the output; the echoed
            // command line still shows the formula.
            terminalOf(*view).write(
                "printf '\\e[31mred \\e[32mgreen \\e[34mblue\\e[0m\\n'; echo DONE$((6*7))\r");
            QVERIFY(waitForText(terminalOf(*view), QStringLiteral("DONE42")));
            QTest::qWait(50);
            // The pictures go to the working directory and are compared with nothing; the test
            // only requires that they can be saved.
            const QString path = QDir::currentPath() + (dark ? QStringLiteral("/agent-terminal-dark.png")
                                                             : QStringLiteral("/agent-terminal-light.png"));
            QVERIFY(view->grab().save(path));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(AgentTerminalViewTest)
#include "test_agent_terminal_view.moc"
