#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_registry.h"
#include "app/sessions/terminal_host.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_emulator.h"
#include "kit/json/uuid_text.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/child_processes.h"
#include "support/isolation.h"
#include "support/session_helpers.h"
#include "support/stub_agents.h"
#include "support/terminal_screen.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <csignal>

using namespace corvask;
using testing::pressKey;
using testing::stubLog;
using testing::waitFor;

// Real sessions of the stub agents and of bash, on our pseudo-terminals, with the data folder and the
// working folder on paths that hold a space and a single quote.
namespace {

QString workDir;

QString idOf(const TerminalSession& session) {
    return UuidText::format(session.id());
}

std::shared_ptr<TerminalSession> newSession(SessionKind kind, std::optional<QString> conversation = {}) {
    return std::make_shared<TerminalSession>(QUuid::createUuid(), kind, std::nullopt, workDir,
                                             std::move(conversation));
}

void command(const TerminalSession& session, const QByteArray& line) {
    testing::stubCommand(workDir, idOf(session), line);
}

// Log entries of the session's stub that have `key`.
QList<QJsonObject> logged(const TerminalSession& session, const QString& key) {
    QList<QJsonObject> found;
    for (const QJsonObject& entry : stubLog(workDir, idOf(session)))
        if (entry.contains(key)) found << entry;
    return found;
}

bool waitForDone(const TerminalSession& session, const QString& done, int count = 1) {
    return waitFor([&] {
        int seen = 0;
        for (const QJsonObject& entry : logged(session, QStringLiteral("done")))
            if (entry.value(QStringLiteral("done")).toString() == done) ++seen;
        return seen >= count;
    });
}

// Starts the session and waits until its stub runs and has done what was asked before the start.
void startAgent(TerminalSession& session, bool resume = false) {
    session.start(resume);
    QVERIFY(session.runState().isRunning());
    QVERIFY(waitFor([&] { return !logged(session, QStringLiteral("program")).isEmpty(); }));
    QVERIFY(testing::waitForText(*session.emulator(), QStringLiteral("READY")));
}

int lengthOf(AgentTerminalView& view) {
    std::lock_guard guard(view.draft().lock);
    return view.draft().length;
}

void setLength(AgentTerminalView& view, int length) {
    std::lock_guard guard(view.draft().lock);
    view.draft().length = length;
}

QStringList pastes(const TerminalSession& session) {
    QStringList texts;
    for (const QJsonObject& entry : logged(session, QStringLiteral("paste")))
        texts << entry.value(QStringLiteral("paste")).toString();
    return texts;
}

// The session ids of processes (not zombies) that belong to any of these sessions.
QList<int> processesOfSessions(const QSet<int>& leaders) {
    QList<int> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid) continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid pgrp session ...
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields[0] != "Z" && leaders.contains(fields[3].toInt())) found << pid;
    }
    return found;
}

// Process ids with their command lines, for a failure's message.
QString describe(const QList<int>& pids) {
    QStringList lines;
    for (int pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        cmdline.open(QIODevice::ReadOnly);
        lines << QString::number(pid) + QLatin1Char(' ') +
                     QString::fromUtf8(cmdline.readAll().replace('\0', ' '));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Listens to the launcher entry's Update signals on the session bus.
class BadgeListener : public QObject {
    Q_OBJECT
  public:
    QStringList uris;
    QList<qint64> counts;
    QList<bool> visible;

    // The count a launcher shows now: none when hidden or before any update.
    std::optional<qint64> shown() const {
        if (visible.isEmpty() || !visible.last()) return std::nullopt;
        return counts.last();
    }

  public Q_SLOTS:
    void update(const QString& uri, const QVariantMap& properties) {
        uris << uri;
        counts << properties.value(QStringLiteral("count")).toLongLong();
        visible << properties.value(QStringLiteral("count-visible")).toBool();
    }
};

class TerminalSessionTest : public QObject {
    Q_OBJECT

    QList<std::pair<bool, QUuid>> notices;

  private Q_SLOTS:
    void initTestCase() {
        connect(&SessionRegistry::shared(), &SessionRegistry::agentNotified, this,
                [this](bool waiting, TerminalSession* session) {
                    notices.append({waiting, session->id()});
                });
    }
    void init() { notices.clear(); }

    void cleanup() {
        // Fake clocks read the test's locals, which are gone now.
        for (const auto& session : SessionRegistry::shared().running)
            session->setClock({});
        SessionRegistry::shared().stopAll();
        QVERIFY(SessionRegistry::shared().running.isEmpty());
    }

    void newSessionStartsNothing() {
        auto session = newSession(SessionKind::codex);
        QCOMPARE(session->runState(), TerminalSession::RunState::notStarted());
        QCOMPARE(session->title(), QStringLiteral("Codex"));
        QCOMPARE(session->quietState(), AgentState::idle);
        QCOMPARE(session->state(), AgentState::unknown);
        QCOMPARE(session->readiness(), TerminalSession::Readiness::notRunning);
        QVERIFY(!QFile::exists(session->statusFile()));
        QVERIFY(!session->emulator());
    }

    // The login shell is started as "-bash -l -i -c <command>", and the agent receives its arguments
    // unchanged through the shell's quoting.
    void startsAgentsInTheLoginShell_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QStringList>("tail"); // the agent's arguments after its own flag and file
        QTest::newRow("claude") << int(SessionKind::claude) << false << QString() << QStringList();
        QTest::newRow("claude resumes its conversation")
            << int(SessionKind::claude) << true << QStringLiteral("it's-1")
            << QStringList{QStringLiteral("--resume"), QStringLiteral("it's-1")};
        QTest::newRow("claude continues")
            << int(SessionKind::claude) << true << QString() << QStringList{QStringLiteral("--continue")};
        QTest::newRow("codex") << int(SessionKind::codex) << false << QStringLiteral("t-1") << QStringList();
        QTest::newRow("codex resumes its thread")
            << int(SessionKind::codex) << true << QStringLiteral("t-1")
            << QStringList{QStringLiteral("resume"), QStringLiteral("t-1")};
        QTest::newRow("codex resumes the last")
            << int(SessionKind::codex) << true << QString()
            << QStringList{QStringLiteral("resume"), QStringLiteral("--last")};
    }

    void startsAgentsInTheLoginShell() {
        QFETCH(int, kind);
        QFETCH(bool, resume);
        QFETCH(QString, conversation);
        QFETCH(QStringList, tail);
        auto session = newSession(
            SessionKind(kind), conversation.isEmpty() ? std::nullopt : std::optional<QString>(conversation));
        startAgent(*session, resume);

        const QJsonObject started = logged(*session, QStringLiteral("program")).first();
        QStringList argv;
        for (const QJsonValue& value : started.value(QStringLiteral("argv")).toArray())
            argv << value.toString();
        QStringList expected;
        if (kind == int(SessionKind::claude)) {
            const QString settings = TerminalSession::sessionsFolder() + QLatin1Char('/') + idOf(*session) +
                                     QStringLiteral(".claude-settings.json");
            expected = QStringList{QStringLiteral("--settings"), settings};
            QVERIFY(QFile::exists(settings));
        } else {
            expected = QStringList{QStringLiteral("--no-daemon"), QStringLiteral("-c"), argv.value(2)};
            QVERIFY(argv.value(2).startsWith(QStringLiteral("notify=[\"/bin/sh\",\"-c\",")));
            QVERIFY(argv.value(2).contains(idOf(*session) + QStringLiteral(".status'")));
        }
        QCOMPARE(argv, expected + tail);

        const QJsonObject environment = started.value(QStringLiteral("env")).toObject();
        QCOMPARE(environment.value(QStringLiteral("TERM")).toString(), QStringLiteral("xterm-256color"));
        QCOMPARE(environment.value(QStringLiteral("COLORTERM")).toString(), QStringLiteral("truecolor"));
        QCOMPARE(environment.value(QStringLiteral("TERM_PROGRAM")).toString(), QStringLiteral("corvask"));
        QCOMPARE(environment.value(QStringLiteral("CORVASK_SESSION")).toString(), idOf(*session));
        QVERIFY(
            environment.value(QStringLiteral("GIT_DIR")).isNull()); // the login shell's GIT_DIR is left out
        QCOMPARE(started.value(QStringLiteral("cwd")).toString(), workDir);

        // What the login shell itself was: its argv0, login and interactive, and the command it ran.
        QFile shells(testing::home() + QStringLiteral("/shells.log"));
        QVERIFY(shells.open(QIODevice::ReadOnly));
        const QStringList line = QString::fromUtf8(shells.readAll())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .last()
                                     .split(QLatin1Char('|'));
        QCOMPARE(line.value(0), QStringLiteral("-bash"));
        QVERIFY(line.value(1).startsWith(QStringLiteral("login ")));
        QVERIFY(line.value(1).contains(QLatin1Char('i')));
        QVERIFY(line.value(2).startsWith(kind == int(SessionKind::claude)
                                             ? QStringLiteral("claude --settings '")
                                             : QStringLiteral("codex --no-daemon -c 'notify=")));
    }

    // A shell gets the session's variables too, and counts as an agent only while a Claude Code
    // conversation runs in it. A bare shell takes no request: its prompt would run the lines.
    void shellHostsAnAgentOnlyWhileClaudeRunsInIt() {
        auto session = newSession(SessionKind::shell);
        session->start(false);
        QVERIFY2(testing::waitForText(*session->emulator(), QStringLiteral("READY>")),
                 qPrintable(testing::screenText(*session->emulator())));
        session->emulator()->write("echo \"[$0:$CORVASK_SESSION:$TERM_PROGRAM:$COLORTERM]\"\r");
        QVERIFY(testing::waitForText(*session->emulator(), QStringLiteral("[bash:") + idOf(*session) +
                                                               QStringLiteral(":corvask:truecolor]")));
        QVERIFY(!session->hostsAgent());
        QCOMPARE(session->state(), AgentState::unknown);
        QCOMPARE(session->readiness(), TerminalSession::Readiness::notRunning);
        QVERIFY(!session->send(QStringLiteral("echo typed"), true));

        command(*session, "hook SessionStart conv-7");
        session->emulator()->write("claude\r");
        QTRY_VERIFY_WITH_TIMEOUT(session->hostsClaude(), 30000);
        QVERIFY(session->hostsAgent());
        QCOMPARE(session->conversation(), std::optional<QString>(QStringLiteral("conv-7")));
        command(*session, "hook SessionEnd");
        QTRY_VERIFY_WITH_TIMEOUT(!session->hostsClaude(), 30000);
        QVERIFY(!session->hostsAgent());

        command(*session, "hook SessionStart conv-7");
        QTRY_VERIFY_WITH_TIMEOUT(session->hostsAgent(), 30000);
        const int stub =
            logged(*session, QStringLiteral("program")).last().value(QStringLiteral("pid")).toInt();
        command(*session, "exit 0");
        QVERIFY(waitFor([&] { return ::kill(stub, 0) != 0; }));
        session->emulator()->write("exit\r");
        QTRY_VERIFY_WITH_TIMEOUT(!session->runState().isRunning(), 30000);
        QCOMPARE(session->runState(), TerminalSession::RunState::exited(0));
        QVERIFY(!session->hostsAgent());
    }

    // Numbers larger than the terminal reads, printed in a shell session: it lives on, the text after each
    // lands, and none is answered into the shell's input.
    void aShellSessionSurvivesNumbersTooLargeToRead() {
        auto session = newSession(SessionKind::shell);
        session->start(false);
        TerminalEmulator& terminal = *session->emulator();
        QVERIFY2(testing::waitForText(terminal, QStringLiteral("READY>")),
                 qPrintable(testing::screenText(terminal)));
        terminal.write(
            "printf '<a\\033[99999999999mb|a\\033[38;5;4294967297mb|a\\033[48;2;1;18446744073709551617;3mb|"
            "a\\033[?4294969327hb|a\\033[?4294968292nb|a\\033]4;4294967297;?\\007b|"
            "a\\033[%s9mb>\\n' \"$(printf '9%.0s' {1..5000})\"\r");
        const QString printed = QStringLiteral("<ab|ab|ab|ab|ab|ab|ab>");
        QVERIFY2(testing::waitForText(terminal, printed), qPrintable(testing::screenText(terminal)));
        terminal.write("echo \"alive $((6 * 7))\"\r");
        QVERIFY2(testing::waitForText(terminal, QStringLiteral("alive 42")),
                 qPrintable(testing::screenText(terminal)));
        QVERIFY(session->runState().isRunning());
        QVERIFY(!terminal.schemeReportsEnabled());
        session->emulator()->write("exit\r");
        QTRY_COMPARE_WITH_TIMEOUT(session->runState(), TerminalSession::RunState::exited(0), 30000);
    }

    void startWhileRunningChangesNothing() {
        auto session = newSession(SessionKind::claude);
        startAgent(*session);
        const pid_t pid = session->emulator()->processId();
        QVERIFY(QFile::remove(session->statusFile()));
        session->start(true);
        QVERIFY(!QFile::exists(session->statusFile()));
        QCOMPARE(session->emulator()->processId(), pid);
        QCOMPARE(logged(*session, QStringLiteral("program")).size(), 1);
    }

    // A stop is reported at once without a status, and the stopped process's end, arriving after a new
    // start, is not taken for the end of the new one.
    void stopThenStartIgnoresTheOldEnd() {
        auto session = newSession(SessionKind::claude);
        startAgent(*session);
        command(*session, "title Working hard");
        QTRY_COMPARE_WITH_TIMEOUT(session->title(), QStringLiteral("Working hard"), 30000);
        command(*session, "title");
        command(*session, "output 1");
        QVERIFY(testing::waitForText(*session->emulator(), QStringLiteral("line 0")));
        QCOMPARE(session->title(), QStringLiteral("Working hard")); // an empty title is ignored

        const pid_t old = session->emulator()->processId();
        session->stop();
        QCOMPARE(session->runState(), TerminalSession::RunState::exited(std::nullopt));
        QVERIFY(!SessionRegistry::shared().running.contains(session->id()));
        session->start(false);
        QVERIFY(waitFor([&] { return ::kill(old, 0) != 0; }));
        QVERIFY(waitFor([&] { return logged(*session, QStringLiteral("program")).size() == 2; }));
        QTest::qWait(200);
        QVERIFY(session->runState().isRunning());
        QCOMPARE(SessionRegistry::shared().running.value(session->id()), session);

        // Stopped, then its end arrives: still no status, and the title goes back to the kind's.
        command(*session, "title Again");
        QTRY_COMPARE_WITH_TIMEOUT(session->title(), QStringLiteral("Again"), 30000);
        session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(session->title(), QStringLiteral("Claude Code"), 30000);
        QCOMPARE(session->runState(), TerminalSession::RunState::exited(std::nullopt));
    }

    void processEndReportsItsStatus() {
        auto session = newSession(SessionKind::codex);
        startAgent(*session);
        command(*session, "title Busy");
        QTRY_COMPARE_WITH_TIMEOUT(session->title(), QStringLiteral("Busy"), 30000);
        command(*session, "exit 3");
        QTRY_COMPARE_WITH_TIMEOUT(session->runState(), TerminalSession::RunState::exited(3), 30000);
        QCOMPARE(session->title(), QStringLiteral("Codex"));
        QVERIFY(!SessionRegistry::shared().running.contains(session->id()));
    }

    // The status file, read line by line as the hooks append, in the order of a real turn and of the
    // edge cases.
    void followsClaudeStatusLines() {
        auto session = newSession(SessionKind::claude);
        const QFileDevice::Permissions othersMayRead = QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QDir().mkpath(TerminalSession::sessionsFolder()));
        QFile former(session->conversationFile());
        QVERIFY(former.open(QIODevice::WriteOnly));
        former.close();
        QVERIFY(former.setPermissions(former.permissions() | othersMayRead));
        int finished = 0;
        int conversationSaves = 0;
        session->onFinished = [&] { ++finished; };
        session->onConversationChanged = [&] { ++conversationSaves; };
        startAgent(*session);

        // Through the stub's hooks and the watch.
        command(*session, "hook SessionStart conv-1");
        QTRY_VERIFY_WITH_TIMEOUT(session->hostsClaude(), 30000);
        QCOMPARE(session->conversation(), std::optional<QString>(QStringLiteral("conv-1")));
        QCOMPARE(conversationSaves, 1);
        // The hook writes with the shell's umask over what a former run left readable by all.
        QCOMPARE(QFile::permissions(session->conversationFile()) & othersMayRead, QFileDevice::Permissions());
        command(*session, "hook UserPromptSubmit");
        QTRY_COMPARE_WITH_TIMEOUT(session->hookState(), AgentState::busy, 30000);
        command(*session, "hook Stop");
        QTRY_COMPARE_WITH_TIMEOUT(session->hookState(), AgentState::idle, 30000);
        QCOMPARE(finished, 1);
        QCOMPARE(notices, (QList<std::pair<bool, QUuid>>{{false, session->id()}}));

        // Idle before the read: busy and idle in one read do not count as a finished turn.
        QVERIFY(testing::appendStatus(*session, "busy\nidle\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(session->hookState(), AgentState::idle);
        QCOMPARE(finished, 1);

        // One permission notice, however often "waiting" is read.
        QVERIFY(testing::appendStatus(*session, "busy\nwaiting\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(session->state(), AgentState::waiting);
        QVERIFY(testing::appendStatus(*session, "waiting\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.last().first, true);

        // Ended, then a new conversation that is already working.
        QFile conversation(session->conversationFile());
        QVERIFY(conversation.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conversation.write("{\"session_id\":\"conv-2\"}");
        conversation.close();
        QVERIFY(testing::appendStatus(*session, "ended\nconversation\nbusy\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(session->hookState(), AgentState::busy);
        QVERIFY(session->hostsClaude());
        QCOMPARE(session->conversation(), std::optional<QString>(QStringLiteral("conv-2")));
        QCOMPARE(conversationSaves, 2);

        // Ended last: nothing after it applies.
        QVERIFY(testing::appendStatus(*session, "busy\nended\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(session->hookState(), AgentState::unknown);
        QVERIFY(!session->hostsClaude());

        // A line with anything besides the word is none; the earlier lines are not read again.
        QVERIFY(testing::appendStatus(*session, " idle\nidle.\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(session->hookState(), AgentState::unknown);
        QCOMPARE(finished, 1);
        QCOMPARE(notices.size(), 2);
    }

    void followsCodexNotify() {
        auto session = newSession(SessionKind::codex);
        QDateTime now = QDateTime::currentDateTimeUtc();
        session->setClock([&] { return now; });
        int finished = 0;
        session->onFinished = [&] { ++finished; };
        startAgent(*session);
        QCOMPARE(session->quietState(), AgentState::busy);
        for (int turn = 1; turn <= 2; ++turn) {
            // Codex's title thread reports first; only the turn's own report that follows counts.
            command(*session, "notify title-1 Generate a concise, single-line task title of at most 36");
            command(*session, "notify thread-9");
            QTRY_COMPARE_WITH_TIMEOUT(finished, turn, 30000);
            QCOMPARE(session->conversation(), std::optional<QString>(QStringLiteral("thread-9")));
            QVERIFY(session->hostsClaude());
            QCOMPARE(session->quietState(), AgentState::idle);
            QCOMPARE(session->hookState(), AgentState::unknown);
            QCOMPARE(session->state(), AgentState::idle);
            QCOMPARE(notices.size(), turn);
            now = now.addMSecs(1001); // past the drawing that ends the turn
            command(*session, "output 2");
            QTRY_COMPARE_WITH_TIMEOUT(session->state(), AgentState::busy, 30000);
            QCOMPARE(session->readiness(), TerminalSession::Readiness::agentBusy);
        }
    }

    // The quiet threshold is strict.
    void checksActivityAgainstTheClock() {
        auto session = newSession(SessionKind::codex);
        QDateTime now = QDateTime::currentDateTimeUtc();
        session->setClock([&] { return now; });
        startAgent(*session);
        QTRY_VERIFY_WITH_TIMEOUT(session->lastOutput() == now, 30000);
        now = now.addMSecs(2000);
        session->checkActivity();
        QCOMPARE(session->quietState(), AgentState::busy);
        now = now.addMSecs(1);
        session->checkActivity();
        QCOMPARE(session->quietState(), AgentState::idle);
        QCOMPARE(session->state(), AgentState::idle);
        QCOMPARE(session->stateSince(), now);
    }

    // No hook reports a declined question or an interrupted turn: after an answer or interrupt key, the
    // agent is at its prompt once its output rested for a second. Claude puts an interrupted prompt back
    // into its input, so a held request then waits for the input to be sent or cleared.
    void infersThePromptAfterUnreportedKeys_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("control");
        QTest::addColumn<AgentState>("after");
        QTest::addColumn<bool>("inputRestored");
        QTest::newRow("declined with Escape") << QByteArray("waiting") << int(Qt::Key_Escape)
                                              << QStringLiteral("\x1b") << false << AgentState::idle << false;
        QTest::newRow("declined with its digit") << QByteArray("waiting") << int(Qt::Key_3)
                                                 << QStringLiteral("3") << false << AgentState::idle << false;
        QTest::newRow("answered with Return, no hook followed")
            << QByteArray("waiting") << int(Qt::Key_Return) << QStringLiteral("\r") << false
            << AgentState::idle << false;
        QTest::newRow("a letter answers nothing")
            << QByteArray("waiting") << int(Qt::Key_N) << QStringLiteral("n") << false << AgentState::waiting
            << false;
        QTest::newRow("interrupted with Control-C")
            << QByteArray("busy") << int(Qt::Key_C) << QStringLiteral("\x03") << true << AgentState::idle
            << true;
        QTest::newRow("interrupted with Escape")
            << QByteArray("busy") << int(Qt::Key_Escape) << QStringLiteral("\x1b") << false
            << AgentState::idle << true;
        QTest::newRow("Return while working queues, interrupts nothing")
            << QByteArray("busy") << int(Qt::Key_Return) << QStringLiteral("\r") << false << AgentState::busy
            << false;
    }

    void infersThePromptAfterUnreportedKeys() {
        QFETCH(QByteArray, word);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, control);
        QFETCH(AgentState, after);
        QFETCH(bool, inputRestored);
        auto session = newSession(SessionKind::claude);
        QDateTime now = QDateTime::currentDateTimeUtc();
        session->setClock([&] { return now; });
        startAgent(*session);
        AgentTerminalView& view = *TerminalHost::viewOf(*session);
        QVERIFY(testing::appendStatus(*session, word + '\n'));
        QCoro::waitFor(session->readStatus());
        QVERIFY(!session->send(QStringLiteral("the note"), false));

        now = now.addMSecs(5000);
        pressKey(view, Qt::Key(key), text, control ? Qt::ControlModifier : Qt::NoModifier);
        command(*session, "output 1"); // the agent redraws for the key
        QTRY_VERIFY_WITH_TIMEOUT(session->lastOutput() == now, 30000);
        now = now.addMSecs(999);
        session->checkActivity();
        QCOMPARE(session->hookState(), AgentStates::fromRawValue(QString::fromLatin1(word)).value());
        now = now.addMSecs(1);
        session->checkActivity();
        QCOMPARE(session->hookState(), after);
        if (after != AgentState::idle) return;
        // An answer is not typed into the prompt: the held note is typed at once.
        QCOMPARE(session->pending().has_value(), inputRestored);
        if (inputRestored) {
            QCOMPARE(session->readiness(), TerminalSession::Readiness::unsentInput);
            pressKey(view, Qt::Key_U, QStringLiteral("\x15"), Qt::ControlModifier); // the user clears it
            session->checkActivity();
        }
        QCOMPARE(session->pending(), std::nullopt);
        QVERIFY(waitFor([&] { return pastes(*session) == QStringList{QStringLiteral("the note")}; }));
    }

    // A turn that goes on after the key keeps drawing, a key the agent ignored draws nothing, and a hook
    // after the key is believed.
    void keepsReportedStatesAfterAKey() {
        auto session = newSession(SessionKind::claude);
        QDateTime now = QDateTime::currentDateTimeUtc();
        session->setClock([&] { return now; });
        startAgent(*session);
        AgentTerminalView& view = *TerminalHost::viewOf(*session);
        QVERIFY(testing::appendStatus(*session, "busy\n"));
        QCoro::waitFor(session->readStatus());
        now = now.addMSecs(5000);
        pressKey(view, Qt::Key_Escape, QStringLiteral("\x1b"));
        now = now.addMSecs(600);
        command(*session, "output 1"); // its spinner
        QTRY_VERIFY_WITH_TIMEOUT(session->lastOutput() == now, 30000);
        now = now.addMSecs(900);
        session->checkActivity();
        QCOMPARE(session->hookState(), AgentState::busy);
        now = now.addMSecs(100);
        session->checkActivity();
        QCOMPARE(session->hookState(), AgentState::idle);

        // A key the agent ignored leaves its screen as it was, and the question stands.
        QVERIFY(testing::appendStatus(*session, "waiting\n"));
        QCoro::waitFor(session->readStatus());
        pressKey(view, Qt::Key_Escape, QStringLiteral("\x1b"));
        now = now.addMSecs(5000);
        session->checkActivity();
        QCOMPARE(session->hookState(), AgentState::waiting);

        // Approved: the tool's hook says busy before the output rests.
        QVERIFY(testing::appendStatus(*session, "waiting\n"));
        QCoro::waitFor(session->readStatus());
        pressKey(view, Qt::Key_1, QStringLiteral("1"));
        QVERIFY(testing::appendStatus(*session, "busy\n"));
        QCoro::waitFor(session->readStatus());
        now = now.addMSecs(5000);
        session->checkActivity();
        QCOMPARE(session->hookState(), AgentState::busy);
    }

    // Agents redraw when told of a focus change; that redraw is no work, the output after it is.
    // An agent at its prompt redraws when told of a focus change, a mouse event or a new size: its tab
    // keeps reading "Waiting for you", until it draws a second after the last such report.
    void redrawsAreNoWork() {
        auto session = newSession(SessionKind::codex);
        QDateTime now = QDateTime::currentDateTimeUtc();
        session->setClock([&] { return now; });
        command(*session, "focus-on");
        startAgent(*session);
        QVERIFY(waitForDone(*session, QStringLiteral("focus-on")));
        now = now.addMSecs(3000);
        session->checkActivity();
        QCOMPARE(session->state(), AgentState::idle);
        const QDateTime quietSince = session->lastOutput();
        TerminalEmulator& screen = session->screen();
        const QList<std::pair<char, std::function<void()>>> reports{
            {'M', [&] { screen.mouseButton(1, true, {}); }},
            {'W', [&] { screen.resize(30, 100); }},
            {'I', [&] { screen.focusChanged(true); }},
            {'O', [&] { screen.focusChanged(false); }},
        };
        for (const auto& [redrawn, report] : reports) {
            report();
            QVERIFY2(testing::waitForText(screen, QStringLiteral("redrawn ") + QLatin1Char(redrawn)),
                     qPrintable(testing::screenText(screen)));
            QCoreApplication::processEvents();
            QCOMPARE(session->state(), AgentState::idle);
            QCOMPARE(session->lastOutput(), quietSince);
            now = now.addMSecs(500);
        }
        now = now.addMSecs(501);
        command(*session, "output 1");
        QTRY_COMPARE_WITH_TIMEOUT(session->state(), AgentState::busy, 30000);
    }

    // A session makes no widget: started with no panel it has none, a typed request still counts as
    // unsent input, and the view a panel makes later counts into the same draft.
    void countsTheDraftWithoutAView() {
        auto session = newSession(SessionKind::claude);
        startAgent(*session);
        QVERIFY(!session->terminalView());
        QVERIFY(testing::appendStatus(*session, "idle\n"));
        QCoro::waitFor(session->readStatus());
        QVERIFY(session->send(QStringLiteral("first"), false));
        QVERIFY(!session->terminalView());
        QCOMPARE(session->readiness(), TerminalSession::Readiness::unsentInput);
        QVERIFY(!session->send(QStringLiteral("second"), false));

        AgentTerminalView& view = *TerminalHost::viewOf(*session);
        QCOMPARE(session->terminalView(), &view);
        QCOMPARE(lengthOf(view), 5);
        setLength(view, 0);
        session->sendPending();
        QCOMPARE(session->pending(), std::nullopt);
        QCOMPARE(lengthOf(view), 6);
    }

    // Held requests merge, and are typed as one bracketed paste when the agent turns idle; the typed
    // paste counts as unsent input once, so the next request waits.
    void holdsRequestsUntilTheAgentIsReady() {
        auto session = newSession(SessionKind::claude);
        startAgent(*session);
        AgentTerminalView& view = *TerminalHost::viewOf(*session);
        QVERIFY(testing::appendStatus(*session, "busy\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(session->readiness(), TerminalSession::Readiness::agentBusy);

        QVERIFY(!session->send(QStringLiteral("first"), false));
        QVERIFY(!session->send(QStringLiteral("first"), false));
        QVERIFY(!session->send(QStringLiteral("second"), false));
        QVERIFY(!session->send(QStringLiteral("second"), false));
        QCOMPARE(session->pending(), std::optional<QString>(QStringLiteral("first\n\nsecond")));

        QVERIFY(testing::appendStatus(*session, "idle\n"));
        QCoro::waitFor(session->readStatus());
        QCOMPARE(session->pending(), std::nullopt);
        QVERIFY(waitFor([&] { return !pastes(*session).isEmpty(); }));
        QCOMPARE(pastes(*session), QStringList{QStringLiteral("first\n\nsecond")});
        QCOMPARE(lengthOf(view), 13);
        QCOMPARE(session->readiness(), TerminalSession::Readiness::unsentInput);

        // Forced, it is typed over the unsent input and adds its characters.
        QVERIFY(session->send(QStringLiteral("é!"), true));
        QCOMPARE(lengthOf(view), 15);

        // An empty request that is typed still counts one character.
        setLength(view, 0);
        QVERIFY(session->send(QString(), false));
        QCOMPARE(lengthOf(view), 1);
        QVERIFY(!session->send(QStringLiteral("later"), false));
        QCOMPARE(session->pending(), std::optional<QString>(QStringLiteral("later")));
        setLength(view, 0);
        session->checkActivity(); // idle by the hooks: the tick types it
        QCOMPARE(session->pending(), std::nullopt);
        QVERIFY(waitFor([&] { return pastes(*session).size() == 4; }));
        QCOMPARE(pastes(*session).mid(1),
                 (QStringList{QStringLiteral("é!"), QString(), QStringLiteral("later")}));
        QVERIFY(logged(*session, QStringLiteral("keys")).isEmpty());
    }

    // Control bytes and the paste's own end marker inside a request never reach the agent as keys.
    void typesARequestAsOneCleanPaste() {
        auto session = newSession(SessionKind::claude);
        startAgent(*session);
        QVERIFY(testing::appendStatus(*session, "idle\n"));
        QCoro::waitFor(session->readStatus());
        QVERIFY(session->send(QStringLiteral("fix\x1b[201~this\r\x03\nnow\x7f\u0085"), false));
        QVERIFY(waitFor([&] { return !pastes(*session).isEmpty(); }));
        QTest::qWait(100);
        QCOMPARE(pastes(*session), QStringList{QStringLiteral("fix[201~this\nnow")});
        QVERIFY(logged(*session, QStringLiteral("keys")).isEmpty());
    }

    // A program without bracketed paste gets nothing, even forced, until it turns it on.
    void holdsEverythingWithoutBracketedPaste() {
        auto session = newSession(SessionKind::claude);
        QDateTime now = QDateTime::currentDateTimeUtc();
        session->setClock([&] { return now; });
        command(*session, "paste-off");
        startAgent(*session);
        QVERIFY(testing::appendStatus(*session, "idle\n"));
        QCoro::waitFor(session->readStatus());
        // At its prompt by its state, so not busy: it takes no pastes.
        QCOMPARE(session->readiness(), TerminalSession::Readiness::noPastes);
        QVERIFY(!session->send(QStringLiteral("one"), true));
        QVERIFY(!session->send(QStringLiteral("two"), false));
        session->checkActivity();
        QCOMPARE(session->pending(), std::optional<QString>(QStringLiteral("one\n\ntwo")));

        command(*session, "paste-on");
        command(*session, "output 1");
        QVERIFY(waitForDone(*session, QStringLiteral("output 1")));
        QTRY_COMPARE_WITH_TIMEOUT(session->pending(), std::nullopt, 30000); // the next tick
        QVERIFY(waitFor([&] { return !pastes(*session).isEmpty(); }));
        QCOMPARE(pastes(*session), QStringList{QStringLiteral("one\n\ntwo")});
        QVERIFY(logged(*session, QStringLiteral("keys")).isEmpty());
    }

    void requestForAStoppedSessionIsHeld() {
        auto session = newSession(SessionKind::claude);
        QVERIFY(!session->send(QStringLiteral("task"), true));
        QCOMPARE(session->pending(), std::optional<QString>(QStringLiteral("task")));
        QVERIFY(!session->send(QStringLiteral("more\n\ntask"), true));
        QCOMPARE(session->pending(), std::optional<QString>(QStringLiteral("task\n\nmore\n\ntask")));
        QVERIFY(!session->send(QStringLiteral("task"), false)); // already its last part
        QCOMPARE(session->pending(), std::optional<QString>(QStringLiteral("task\n\nmore\n\ntask")));
    }

    // A new agent with a held task: typed at the first tick after its output paused for more than 2 s.
    void typesAHeldTaskOnceTheOutputPauses() {
        auto session = newSession(SessionKind::codex);
        QDateTime now = QDateTime::currentDateTimeUtc();
        session->setClock([&] { return now; });
        startAgent(*session);
        QVERIFY(!session->send(QStringLiteral("the task"), false));
        now = now.addMSecs(2000);
        session->checkActivity();
        QVERIFY(session->pending());
        now = now.addMSecs(1);
        session->checkActivity();
        QCOMPARE(session->pending(), std::nullopt);
        QVERIFY(waitFor([&] { return !pastes(*session).isEmpty(); }));
        QCOMPARE(pastes(*session), QStringList{QStringLiteral("the task")});
    }

    // The launcher's badge counts the agents waiting for permission, a shell's Claude Code among them,
    // and disappears rather than showing 0.
    void badgeCountsWaitingAgents() {
        BadgeListener listener;
        // Only this process's updates: the tests share one bus, and other test programs send theirs.
        QVERIFY(QDBusConnection::sessionBus().connect(QDBusConnection::sessionBus().baseService(), QString(),
                                                      QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                      QStringLiteral("Update"), &listener,
                                                      SLOT(update(QString, QVariantMap))));
        auto first = newSession(SessionKind::claude);
        auto second = newSession(SessionKind::codex);
        auto shell = newSession(SessionKind::shell);
        startAgent(*first);
        startAgent(*second);
        shell->start(false);
        QVERIFY(testing::waitForText(*shell->emulator(), QStringLiteral("READY>")));
        QCOMPARE(SessionRegistry::shared().running.size(), 3);
        command(*shell, "hook SessionStart conv-1");
        shell->emulator()->write("claude\r");
        QTRY_VERIFY_WITH_TIMEOUT(shell->hostsClaude(), 30000);

        QVERIFY(testing::appendStatus(*first, "waiting\n"));
        QCoro::waitFor(first->readStatus());
        QVERIFY(testing::appendStatus(*second, "waiting\n")); // Codex has no hook state: it never waits
        QCoro::waitFor(second->readStatus());
        QVERIFY(testing::appendStatus(*shell, "waiting\n"));
        QCoro::waitFor(shell->readStatus());
        QCOMPARE(SessionRegistry::shared().waitingCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(listener.shown() == std::optional<qint64>(2), 30000);
        QCOMPARE(listener.uris.last(), QStringLiteral("application://org.corvask.Corvask.desktop"));

        QVERIFY(testing::appendStatus(*first, "busy\n"));
        QCoro::waitFor(first->readStatus());
        QTRY_VERIFY_WITH_TIMEOUT(listener.shown() == std::optional<qint64>(1), 30000);
        command(*shell, "exit 0");
        QTRY_VERIFY_WITH_TIMEOUT(!shell->hostsClaude(), 30000);
        shell->emulator()->write("exit\r");
        QTRY_VERIFY_WITH_TIMEOUT(!shell->runState().isRunning(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!listener.visible.isEmpty() && !listener.visible.last(), 30000);
        QCOMPARE(listener.counts.last(), 0);

        SessionRegistry::shared().stopAll();
        QVERIFY(SessionRegistry::shared().running.isEmpty());
        QCOMPARE(first->runState(), TerminalSession::RunState::exited(std::nullopt));
        QCOMPARE(second->runState(), TerminalSession::RunState::exited(std::nullopt));
    }

    // The registry alone keeps a running session alive, until it is stopped.
    void registryKeepsRunningSessionsAlive() {
        QPointer<TerminalSession> watched;
        {
            auto session = newSession(SessionKind::codex);
            watched = session.get();
            startAgent(*session);
        }
        QVERIFY(watched);
        SessionRegistry::shared().stopAll();
        QVERIFY(!watched);
    }

    // Programs that ignore SIGHUP and SIGTERM and start children, run by the login shell and as bash's
    // foreground job: every stop returns at once, and nothing is left running or unreaped.
    void stopLeavesNoProcessBehind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cycles");
        QTest::newRow("agent") << int(SessionKind::claude) << 100;
        QTest::newRow("foreground job of bash") << int(SessionKind::shell) << 30;
    }

    void stopLeavesNoProcessBehind() {
        QFETCH(int, kind);
        QFETCH(int, cycles);
        auto session = newSession(SessionKind(kind));
        command(*session, "stubborn");
        QSet<int> leaders;
        int stillAliveAfterStop = 0;
        const QString log = workDir + QLatin1Char('/') + idOf(*session) + QStringLiteral(".log");
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            QFile::remove(log); // each run's stub starts a log of its own, so the wait below stays cheap
            session->start(false);
            // Typed ahead: bash reads it once it is at its prompt.
            if (kind == int(SessionKind::shell)) session->emulator()->write("claude\r");
            QVERIFY2(waitForDone(*session, QStringLiteral("stubborn")), qPrintable(QString::number(cycle)));
            const pid_t leader = session->emulator()->processId();
            leaders.insert(leader);
            session->stop();
            QCOMPARE(session->runState(), TerminalSession::RunState::exited(std::nullopt));
            if (!processesOfSessions({leader}).isEmpty()) ++stillAliveAfterStop;
        }
        // The stops did not wait for the agents, which outlive SIGHUP and SIGTERM (bash's job goes as soon
        // as bash does).
        if (kind == int(SessionKind::claude)) QVERIFY(stillAliveAfterStop > 0);
        QVERIFY2(waitFor([&] { return processesOfSessions(leaders).isEmpty(); }, 60000),
                 qPrintable(describe(processesOfSessions(leaders))));
        QVERIFY(waitFor([] { return testing::childProcesses().isEmpty(); }, 60000));
    }
};

CORVASK_SESSIONS_TEST_MAIN(TerminalSessionTest)
#include "test_terminal_session.moc"
