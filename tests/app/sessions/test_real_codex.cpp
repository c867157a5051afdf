#include "app/model/operation_status.h"
#include "app/model/repository_registry.h"
#include "app/model/review_operations.h"
#include "app/platform/appearance.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/start_prompt.h"
#include "app/sessions/store_session_access.h"
#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/pty_shutdown.h"
#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_look.h"
#include "app/ui/control_rim_style.h"
#include "app/ui/tokens.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/artefacts.h"
#include "support/isolation.h"
#include "support/real_agents.h"
#include "support/registered_model.h"
#include "support/session_helpers.h"
#include "support/terminal_screen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

using namespace corvask;
using testing::waitFor;
using testing::waitForText;

// The real Codex in our sessions, in bash as a login shell, against our scripted Responses API on
// 127.0.0.1 (tests/agents/responses_api.py): what the user would see, and what reached the model.
namespace {

QString workDir; // the repository Codex works in
QString apiDir;  // the stand-in's port, its script of replies and its log

constexpr int hang = 120000; // only against a hang: Codex starts slowly on a loaded machine

void appendLine(const QString& name, const QByteArray& line) {
    QFile file(apiDir + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.write(line + '\n');
}

// The stand-in's answer to the next turn.
void reply(const QByteArray& line) {
    appendLine(QStringLiteral("replies"), line);
}

// Lets the oldest held answer go.
void release() {
    appendLine(QStringLiteral("released"), "go");
}

// The turns' requests that reached the stand-in, or those of Codex's helper threads.
QList<QJsonObject> requests(bool helpers = false) {
    QList<QJsonObject> found;
    QFile file(apiDir + QStringLiteral("/requests.log"));
    if (!file.open(QIODevice::ReadOnly)) return found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.contains(QStringLiteral("body")) &&
            entry.value(QStringLiteral("helper")).toBool() == helpers)
            found << entry.value(QStringLiteral("body")).toObject();
    }
    return found;
}

// The texts of the user's messages in a request, in order.
QStringList userTexts(const QJsonObject& request) {
    QStringList texts;
    for (const QJsonValue& item : request.value(QStringLiteral("input")).toArray()) {
        if (item[QStringLiteral("role")].toString() != QLatin1String("user")) continue;
        for (const QJsonValue& part : item[QStringLiteral("content")].toArray())
            texts << part[QStringLiteral("text")].toString();
    }
    return texts;
}

// Processes of Codex that run with our home, wherever they are in the process tree: the program itself
// and any background server of its (which Codex runs from a copy of itself in its home).
QStringList codexProcesses() {
    const QByteArray home = "HOME=" + testing::home().toUtf8();
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (entry.toInt() <= 0) continue;
        if (QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"))
                .symLinkTarget()
                .section('/', -1) != QLatin1String("codex"))
            continue;
        QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(home)) found << entry;
    }
    return found;
}

// Types a prompt as the user does: the words, then Return once Codex has shown them.
bool typePrompt(TerminalSession& session, const QByteArray& words) {
    session.screen().write(words);
    if (!waitForText(session.screen(), QString::fromUtf8(words), hang)) {
        qWarning().noquote() << testing::screenText(session.screen());
        return false;
    }
    session.screen().write("\r");
    return true;
}

// Shows the session's terminal in the window, as a sessions panel does, in the light or dark look.
void showIn(QWidget& window, const std::shared_ptr<TerminalSession>& session, bool dark) {
    window.resize(900, 560);
    auto* host = new TerminalHost(session, &window);
    host->resize(window.size());
    host->update(TerminalLook::shared().colors(dark), TerminalLook::shared().font(),
                 TerminalLook::shared().fontSize(), true);
    window.show();
}

// Codex lists its start-up warnings (about the machine, such as a missing bubblewrap) behind F2, one
// at a time; none may be about how we started it. The list is complete once a turn has ended.
void noWarningOfOurs(TerminalEmulator& screen) {
    QVERIFY2(waitForText(screen, QStringLiteral("for shortcuts"), hang),
             qPrintable(testing::screenText(screen)));
    if (!testing::screenText(screen).contains(QStringLiteral("f2 to view"))) return;
    screen.write("\x1bOQ");
    const QRegularExpression shown(QStringLiteral("Warnings \u00b7 (\\d+) of (\\d+)"));
    for (int warning = 1;; ++warning) {
        QRegularExpressionMatch match;
        QVERIFY2(waitFor(
                     [&] {
                         match = shown.match(testing::screenText(screen));
                         return match.hasMatch() && match.captured(1).toInt() == warning;
                     },
                     hang),
                 qPrintable(testing::screenText(screen)));
        const QString text = testing::screenText(screen);
        QVERIFY2(!text.contains(QStringLiteral("background server")) &&
                     !text.contains(QStringLiteral("configuration overrides")),
                 qPrintable(text));
        if (warning == match.captured(2).toInt()) break;
        screen.write("\x1b[C");
    }
    screen.write("\x1b");
    QVERIFY(waitFor([&] { return !testing::screenText(screen).contains(QStringLiteral("Warnings \u00b7")); },
                    hang));
}

// Bash as the login shell, whose profile puts the real Codex (and nothing else of ours) on the PATH;
// Codex's own home holds a provider that is the stand-in, trusts the repository, and asks nothing of
// anyone else.
void setUpCodex(const QString& port) {
    const QString home = testing::home();
    const QString bin = home + QStringLiteral("/bin");
    QDir().mkpath(bin);
    QFile::link(testing::realCodex(), bin + QStringLiteral("/codex"));
    QFile profile(home + QStringLiteral("/.bash_profile"));
    profile.open(QIODevice::WriteOnly);
    profile.write("export PATH=\"$HOME/bin:$PATH\"\nPS1='READY> '\n");
    profile.close();
    QDir().mkpath(home + QStringLiteral("/.codex"));
    QFile config(home + QStringLiteral("/.codex/config.toml"));
    config.open(QIODevice::WriteOnly);
    config.write("model = \"stand-in\"\nmodel_provider = \"stand-in\"\ncheck_for_update_on_startup = false\n"
                 "[analytics]\nenabled = false\n"
                 "[model_providers.stand-in]\nname = \"Stand-in\"\nbase_url = \"http://127.0.0.1:" +
                 port.toUtf8() + "/v1\"\nwire_api = \"responses\"\n[projects.\"" + workDir.toUtf8() +
                 "\"]\ntrust_level = \"trusted\"\n");
    config.close();
}

} // namespace

class RealCodexTest : public QObject {
    Q_OBJECT

    QProcess api;
    QList<QUuid> notices;

  private Q_SLOTS:
    void initTestCase() {
        QDir().mkpath(apiDir);
        api.setProcessChannelMode(QProcess::ForwardedChannels);
        api.start(QStringLiteral("python3"),
                  {QStringLiteral(CORVASK_TEST_AGENTS "/../responses_api.py"), apiDir});
        QVERIFY(waitFor([] { return QFile::exists(apiDir + QStringLiteral("/port")); }, hang));
        QFile port(apiDir + QStringLiteral("/port"));
        QVERIFY(port.open(QIODevice::ReadOnly));
        setUpCodex(QString::fromUtf8(port.readAll()));
        QProcess git;
        git.setWorkingDirectory(workDir);
        git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
        QVERIFY(git.waitForFinished(hang));
        connect(&SessionRegistry::shared(), &SessionRegistry::agentNotified, this,
                [this](bool waiting, TerminalSession* session) {
                    if (!waiting) notices << session->id();
                });
    }

    void cleanupTestCase() {
        SessionRegistry::shared().stopAll();
        api.kill();
        api.waitForFinished();
    }

    // Start without a warning of ours, a turn whose title thread is neither a turn nor the
    // conversation, a note sent while Codex works that goes in once the turn ends and reaches the model
    // word for word; Quit in the middle of a turn leaves no process, and the restored tab resumes the
    // conversation.
    void worksAndResumes() {
        const QString root = workDir + QStringLiteral("/.."); // the repository's store
        QUuid id;
        QString conversation;
        {
            SessionStore store(root);
            int finished = 0;
            store.onAgentFinished = [&](const std::optional<QString>&) { ++finished; };
            const auto session = store.open(SessionKind::codex, workDir, false);
            id = session->id();
            QWidget window;
            showIn(window, session, false);
            session->start(false);
            TerminalEmulator& screen = session->screen();
            QVERIFY2(waitFor([&] { return screen.bracketedPasteEnabled(); }, hang),
                     qPrintable(testing::screenText(screen)));
            // A note sent while the first turn runs waits through the report of the turn's title thread
            // (Codex names the conversation in its footer once it has the title).
            const QString note = QStringLiteral("Note on parser.cpp line 12: \"rename\" it's `foo` → bar");
            reply("hold-then text Hello from the stand-in");
            QVERIFY(typePrompt(*session, "say hello"));
            QVERIFY(waitFor([] { return requests().size() == 1; }, hang));
            QTRY_COMPARE_WITH_TIMEOUT(session->state(), AgentState::busy, hang);
            QVERIFY(!session->send(note, false));
            QVERIFY(waitFor([] { return !requests(true).isEmpty(); }, hang));
            QVERIFY2(waitForText(screen, QStringLiteral("\u00b7 Say hello"), hang),
                     qPrintable(testing::screenText(screen)));
            QCOMPARE(session->pending(), std::optional<QString>(note));
            QCOMPARE(finished, 0);
            QVERIFY(notices.isEmpty());
            release();
            QVERIFY(waitFor([&] { return finished == 1; }, hang));
            QCOMPARE(notices, QList<QUuid>{id});
            QVERIFY(session->conversation());
            conversation = *session->conversation();

            // The note went in when the turn ended, as one paste; the user sends it.
            QVERIFY(waitFor([&] { return !session->pending(); }, hang));
            QVERIFY2(waitForText(screen, QStringLiteral("Note on parser.cpp"), hang),
                     qPrintable(testing::screenText(screen)));
            reply("text Renamed");
            screen.write("\r");
            QVERIFY(waitFor([] { return requests().size() == 2; }, hang));
            QCOMPARE(userTexts(requests().last()).last(), note);
            QVERIFY(waitFor([&] { return finished == 2; }, hang));
            QCOMPARE(session->conversation(), std::optional<QString>(conversation));
            QCOMPARE(notices, (QList<QUuid>{id, id}));
            // By now Codex has listed what it found at its start.
            noWarningOfOurs(screen);
            if (QTest::currentTestFailed()) return;

            // Codex asks the terminal's colours once, at its start: each look is grabbed from a Codex
            // started in it (the dark one after the resume below).
            QTest::qWait(100);
            QVERIFY(testing::saveGrab(window, QStringLiteral("real-codex-light.png")));

            // Quit while a turn runs.
            reply("hold");
            QVERIFY(typePrompt(*session, "build it"));
            QVERIFY(waitFor([] { return requests().size() == 3; }, hang));
            QVERIFY(!codexProcesses().isEmpty());
            store.save();
            SessionRegistry::shared().stopAll();
        }
        QVERIFY2(waitFor([] { return codexProcesses().isEmpty(); }, hang),
                 qPrintable(codexProcesses().join(' ')));

        // The program starts again: the restored tab resumes Codex's conversation, not a helper's.
        SessionStore store(root);
        const auto session = store.session(id);
        QVERIFY(session);
        QCOMPARE(session->conversation(), std::optional<QString>(conversation));
        QWidget window;
        showIn(window, session, true);
        session->start(true);
        TerminalEmulator& screen = session->screen();
        QVERIFY2(waitForText(screen, QStringLiteral("Renamed"), hang),
                 qPrintable(testing::screenText(screen)));
        QVERIFY(session->runState().isRunning());
        reply("text Resumed");
        QVERIFY(waitFor([&] { return screen.bracketedPasteEnabled(); }, hang));
        QVERIFY(typePrompt(*session, "go on"));
        QVERIFY(waitFor([] { return requests().size() == 4; }, hang));
        const QStringList said = userTexts(requests().last());
        QVERIFY2(said.contains(QStringLiteral("say hello")) && said.last() == QLatin1String("go on"),
                 qPrintable(said.join('|')));
        QVERIFY2(waitForText(screen, QStringLiteral("Resumed"), hang),
                 qPrintable(testing::screenText(screen)));
        QTest::qWait(100);
        QVERIFY(testing::saveGrab(window, QStringLiteral("real-codex-dark.png")));
        SessionRegistry::shared().stopAll();
        QVERIFY(waitFor([] { return codexProcesses().isEmpty(); }, hang));
    }

    // A turn ended, and Codex has drawn its end: at the moment of sending, the tab reads "Waiting for
    // you", the notice is not the working one, and the request is typed at once.
    void aRequestAtThePromptIsTypedAtOnce() {
        // The registry's model lives on, as in the program, while the finished turn's round is recorded.
        RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory());
        testing::RegisteredModel model = RepositoryRegistry::shared().model(workDir);
        const auto session = SessionStore::of(*model).open(SessionKind::codex, workDir, false);
        QWidget window;
        showIn(window, session, false);
        session->start(false);
        TerminalEmulator& screen = session->screen();
        QVERIFY2(waitFor([&] { return screen.bracketedPasteEnabled(); }, hang),
                 qPrintable(testing::screenText(screen)));
        notices.clear();
        reply("text Done");
        QVERIFY(typePrompt(*session, "say done"));
        QVERIFY(waitFor([&] { return notices == QList<QUuid>{session->id()}; }, hang));
        // Codex draws the turn's end after reporting it: the time it worked, the task's title.
        QVERIFY2(waitForText(screen, QStringLiteral("Worked for"), hang),
                 qPrintable(testing::screenText(screen)));
        QVERIFY2(waitForText(screen, QStringLiteral("\u00b7 Say hello"), hang),
                 qPrintable(testing::screenText(screen)));
        QCoreApplication::processEvents();

        const SessionTab tab(session, QUuid::createUuid(), std::nullopt, 1, true, {});
        QVERIFY2(tab.helpText().endsWith(QStringLiteral(" \u00b7 Waiting for you")),
                 qPrintable(tab.helpText()));
        const QString note = QStringLiteral("Note on a.txt line 1: keep it");
        ReviewOperations::of(*model).sendRequest(note);
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Request typed into Codex. Check it and press Return to send."));
        QCOMPARE(session->pending(), std::nullopt);
        QVERIFY2(waitForText(screen, note, hang), qPrintable(testing::screenText(screen)));
        SessionRegistry::shared().stopAll();
        QVERIFY(waitFor([] { return codexProcesses().isEmpty(); }, hang));
    }

    // A conversation Codex no longer has (deleted meanwhile, say): the pane says why Codex ended.
    void saysWhyAResumeFailed() {
        SessionStore store(workDir + QStringLiteral("/.."));
        const auto session = store.open(SessionKind::codex, workDir, false);
        session->setConversation(QStringLiteral("01a28f1a-8701-75f2-844a-3fe6efbf6a26"));
        session->start(true);
        QVERIFY(waitFor([&] { return !session->runState().isRunning(); }, hang));
        QCOMPARE(session->runState(), TerminalSession::RunState::exited(1));
        Tokens::installApplicationPalette();
        for (const bool dark : {false, true}) {
            QPalette system;
            system.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
            QGuiApplication::setPalette(system);
            QTRY_COMPARE(Appearance::shared().isDark(), dark);
            StartPrompt prompt(session, {});
            prompt.resize(900, 400);
            prompt.show();
            const auto* said = prompt.findChild<QLabel*>(QStringLiteral("startPromptLastWords"));
            QVERIFY(said);
            QVERIFY2(said->text().contains(QStringLiteral("No saved session found with ID "
                                                          "01a28f1a-8701-75f2-844a-3fe6efbf6a26")),
                     qPrintable(said->text()));
            QVERIFY(testing::saveGrab(prompt, dark ? QStringLiteral("real-codex-resume-failed-dark.png")
                                                   : QStringLiteral("real-codex-resume-failed-light.png")));
        }
    }
};

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    corvask::testing::isolate();
    corvask::ControlRimStyle::install();
    qputenv("SHELL", "/bin/bash");
    ShellEnvironment::useFixed(ProcessEnvironment::current());
    workDir = corvask::testing::home() + QStringLiteral("/repo/w");
    apiDir = corvask::testing::home() + QStringLiteral("/api");
    QDir().mkpath(workDir);
    qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    RealCodexTest test;
    const int failures = QTest::qExec(&test, argc, argv);
    QCoreApplication::sendPostedEvents();
    corvask::PtyShutdown::endAll();
    corvask::drainPools();
    return failures;
}

#include "test_real_codex.moc"
