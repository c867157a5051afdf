/*
 * Checks the text that connects agent programs with a status file, and how that file is read.
 * Claude gets hook settings and Codex a notify command; both run shell commands that append one
 * word a line to the status file and store the reported conversation in a second file. One test
 * runs the Codex command for real, and the others compare exact text, mostly with paths that hold
 * spaces and single quotes. The reading tests turn the appended lines back into a state.
 */
#include "kit/sessions/agent_command.h"
#include "kit/sessions/agent_status.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

using namespace corvask;

// QTest stores column values as QVariant, so these types must be declared before the tests use
// them in addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<AgentState>)
Q_DECLARE_METATYPE(std::optional<QString>)

// Exact expectations, at the end of the file (their raw strings confuse the scan for Q_OBJECT).
QByteArray expectedSettings();
QByteArray expectedNotify();
// One report from Codex with the outcome it must have. The name becomes the tag of the test row.
struct NotifyCase {
    const char* name;
    QByteArray payload;
    bool taken; // written and told, rather than dropped as a helper thread's
};
QList<NotifyCase> notifyCases();

class AgentStatusTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The hook settings, byte for byte, for paths that hold a space and a single quote.
    void writesClaudeSettingsExactly() {
        // A single quote cannot stand inside a quoted shell word; each one has to be written as
        // '\'' in the commands.
        const QString status = QStringLiteral("/data dir/it's/ID.status");
        const QString conversation = QStringLiteral("/data dir/it's/ID.conversation.json");
        const QByteArray expected = expectedSettings();
        QCOMPARE(AgentStatus::claudeSettings(status, conversation), expected);
    }

    void writesCodexNotifyExactly() {
        const QByteArray expected = expectedNotify();
        QCOMPARE(AgentStatus::codexNotify(QStringLiteral("/d/S.status"), QStringLiteral("/d/it's/C.json")),
                 expected);
    }

    // The notify program run as Codex runs it, the payload appended as its last argument: a report of
    // a hidden helper thread leaves no trace, the turn's own is written (for the user alone) and told.
    void codexNotifySkipsHelperThreads_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("taken");
        for (const NotifyCase& row : notifyCases())
            QTest::newRow(row.name) << row.payload << row.taken;
    }

    void codexNotifySkipsHelperThreads() {
        QFETCH(QByteArray, payload);
        QFETCH(bool, taken);
        QTemporaryDir folder;
        const QString status = folder.filePath(QStringLiteral("S.status"));
        const QString conversation = folder.filePath(QStringLiteral("it's/C.json"));
        // The notify command writes by redirection, which creates files but not folders, so the
        // folder must exist.
        QDir(folder.path()).mkdir(QStringLiteral("it's"));
        QStringList command;
        // The notify value is a JSON array with one entry for each argument, so the words go to
        // the process without another round of shell quoting.
        for (const QJsonValue& word :
             QJsonDocument::fromJson(AgentStatus::codexNotify(status, conversation)).array())
            command << word.toString();
        QProcess notify;
        // Both arguments work on the same list, and start() takes it by reference, so the order in
        // which they are evaluated does not matter: the first word is the program and the payload
        // ends up last. After sh -c and its script, that last word is $0.
        notify.start(command.takeFirst(), command << QString::fromUtf8(payload));
        QVERIFY(notify.waitForFinished(30000));
        // A dropped report also ends with 0, since skipping a helper thread is not an error.
        QCOMPARE(notify.exitCode(), 0);
        QFile written(conversation);
        QCOMPARE(written.exists(), taken);
        QFile told(status);
        // The word conversation comes before idle. For a dropped report the status file does not
        // exist, which reads as empty here.
        QCOMPARE(told.open(QIODevice::ReadOnly) ? told.readAll() : QByteArray(),
                 taken ? QByteArray("conversation\nidle\n") : QByteArray());
        if (!taken) return;
        // The script sets umask 077 before it writes, so group and others cannot read the
        // conversation.
        QCOMPARE(written.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The payload is written with printf '%s', which adds no line feed and does not interpret
        // backslashes, so the bytes must match.
        QCOMPARE(written.readAll(), payload);
    }

    void buildsAgentCommandLines_data() {
        QTest::addColumn<bool>("codex");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<std::optional<QString>>("conversation");
        QTest::addColumn<QString>("expected");
        // Resuming without a known id falls back to the agent's latest conversation: --continue
        // for Claude, resume --last for Codex.
        const std::optional<QString> none;
        const std::optional<QString> id = QStringLiteral("ab-12");
        // An id is given although nothing is resumed; it must not show up in the command.
        QTest::newRow("claude new") << false << false << id
                                    << QStringLiteral("claude --settings '/s dir/it'\\''s.json'");
        QTest::newRow("claude resume id")
            << false << true << id
            << QStringLiteral("claude --settings '/s dir/it'\\''s.json' --resume 'ab-12'");
        // The id is quoted like a path: a'b becomes 'a'\''b', which the shell reads back as a'b.
        QTest::newRow("claude resume quote")
            << false << true << std::optional<QString>(QStringLiteral("a'b"))
            << QStringLiteral("claude --settings '/s dir/it'\\''s.json' --resume 'a'\\''b'");
        QTest::newRow("claude continue")
            << false << true << none << QStringLiteral("claude --settings '/s dir/it'\\''s.json' --continue");
        // The notify array is one shell word with its double quotes intact; the single quote
        // inside it is escaped for the shell.
        QTest::newRow("codex new") << true << false << id
                                   << QStringLiteral("codex --no-daemon -c 'notify=[\"x'\\''y\"]'");
        QTest::newRow("codex resume id")
            << true << true << id
            << QStringLiteral("codex --no-daemon -c 'notify=[\"x'\\''y\"]' resume 'ab-12'");
        QTest::newRow("codex resume last")
            << true << true << none
            << QStringLiteral("codex --no-daemon -c 'notify=[\"x'\\''y\"]' resume --last");
    }

    void buildsAgentCommandLines() {
        QFETCH(bool, codex);
        QFETCH(bool, resume);
        QFETCH(std::optional<QString>, conversation);
        QFETCH(QString, expected);
        const QString command =
            codex ? AgentCommand::codex("[\"x'y\"]", resume, conversation)
                  : AgentCommand::claude(QStringLiteral("/s dir/it's.json"), resume, conversation);
        QCOMPARE(command, expected);
    }

    void readsAppendedLines_data() {
        QTest::addColumn<QByteArray>("appended");
        QTest::addColumn<bool>("conversation");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("conversationAfterEnded");
        QTest::addColumn<std::optional<AgentState>>("word");
        const std::optional<AgentState> none;
        // Of several state words the last one counts.
        QTest::newRow("busy idle") << QByteArray("busy\nidle\n") << false << false << false
                                   << std::optional(AgentState::idle);
        // A conversation reported after the end sets conversationAfterEnded, and the state is
        // taken from the words after the end.
        QTest::newRow("ended conversation busy") << QByteArray("ended\nconversation\nbusy\n") << true << true
                                                 << true << std::optional(AgentState::busy);
        // The end discards the busy before it. Nothing follows, so there is no state at all, which
        // is not the same as the state unknown.
        QTest::newRow("busy ended: empty tail")
            << QByteArray("busy\nended\n") << false << true << false << none;
        // A conversation reported before the end still sets conversation but not
        // conversationAfterEnded.
        QTest::newRow("conversation before ended") << QByteArray("conversation\nended\nwaiting\n") << true
                                                   << true << false << std::optional(AgentState::waiting);
        // The idle lies between the two ends and is dropped, because only what follows the last
        // end counts.
        QTest::newRow("last of two ended counts")
            << QByteArray("ended\nidle\nended\n") << false << true << false << none;
        // A space, a full stop or a capital letter keeps a line from being read as idle, busy or
        // waiting.
        QTest::newRow("only exact words") << QByteArray(" idle\nbusy.\nIdle\n\n\nunknown\nwaiting \n")
                                          << false << false << false << std::optional(AgentState::unknown);
        // Bytes that are not UTF-8 spoil only their own line; the next one is still read.
        QTest::newRow("invalid UTF-8 repaired")
            << QByteArray("\xff\xfe\nidle\n") << false << false << false << std::optional(AgentState::idle);
        // A last line without a line feed is read like the others.
        QTest::newRow("no final line feed")
            << QByteArray("busy\nidle") << false << false << false << std::optional(AgentState::idle);
    }

    void readsAppendedLines() {
        QFETCH(QByteArray, appended);
        const AgentStatus::Reading reading = AgentStatus::read(appended);
        // QTEST compares with the value of the named column in the current row.
        QTEST(reading.conversation, "conversation");
        QTEST(reading.ended, "ended");
        QTEST(reading.conversationAfterEnded, "conversationAfterEnded");
        QTEST(reading.word, "word");
    }
};

CORVASK_TEST_MAIN(AgentStatusTest)

// The settings for /data dir/it's/ID.status and /data dir/it's/ID.conversation.json.
QByteArray expectedSettings() {
    // JSON escapes the backslash of each '\''.
    const QByteArray s = R"('/data dir/it'\\''s/ID.status')";
    const QByteArray c = R"('/data dir/it'\\''s/ID.conversation.json')";
    // The members stand in alphabetical order without spaces. SessionStart stores its input first
    // and only then appends the word conversation, so a reader that sees the word finds the file
    // written. The conversation file is replaced with >, while the status file grows with >>. The
    // doubled backslash before n is JSON's escape; the shell's printf gets \n and writes the line
    // feed.
    return R"({"hooks":{"Notification":[{"hooks":[{"command":"printf 'waiting\\n' >> )" + s +
           R"(","type":"command"}],"matcher":"permission_prompt"}],"PreToolUse":[{"hooks":[{"command":"printf 'busy\\n' >> )" +
           s +
           R"(","type":"command"}],"matcher":"*"}],"SessionEnd":[{"hooks":[{"command":"printf 'ended\\n' >> )" +
           s + R"(","type":"command"}]}],"SessionStart":[{"hooks":[{"command":"cat > )" + c +
           R"(; printf 'conversation\\n' >> )" + s +
           R"(","type":"command"}]}],"Stop":[{"hooks":[{"command":"printf 'idle\\n' >> )" + s +
           R"(","type":"command"}]}],"UserPromptSubmit":[{"hooks":[{"command":"printf 'busy\\n' >> )" + s +
           R"(","type":"command"}]}]}})";
}

// The notify array for /d/S.status and /d/it's/C.json.
QByteArray expectedNotify() {
    // The patterns hold bare quotes around input-messages. Inside a JSON string those quotes would
    // be escaped with backslashes, so the same words in a message or folder name do not match. The
    // umask has to come before the first write, and the payload is stored before the status words
    // that announce it.
    return R"(["/bin/sh","-c","case \"$0\" in *'\"input-messages\":[\"Generate a concise, single-line task title'*|*'\"input-messages\":[\"Write a brief catch-up for a user returning to this Codex task'*) exit 0;; esac; umask 077; printf '%s' \"$0\" > '/d/it'\\''s/C.json'; printf 'conversation\\n' >> '/d/S.status'; printf 'idle\\n' >> '/d/S.status'"])";
}

// Codex's notify payloads, as it writes them: compact JSON, the input messages after the folder.
QList<NotifyCase> notifyCases() {
    // Ends inside the open input-messages array, so each row that uses it adds the first message
    // and closes the array and the object.
    const QByteArray head = R"({"type":"agent-turn-complete","thread-id":"t-2","turn-id":"u-1","cwd":"/w",)"
                            R"("client":"codex-tui","input-messages":[)";
    // Two rows start their first message with the words of a helper thread and are dropped. The
    // last two hold similar words only as quoted text, in the message and in the folder, and must
    // be taken.
    return {
        {"turn", head + R"("fix the parser"],"last-assistant-message":"Done"})", true},
        {"title",
         head +
             R"("Generate a concise, single-line task title of at most 36 characters.\n\nUser prompt:\nfix"],)"
             R"("last-assistant-message":"{\"title\":\"Fix the parser\"}"})",
         false},
        {"catch-up",
         head + R"("Write a brief catch-up for a user returning to this Codex task. In at most"]})", false},
        {"the words quoted in the turn", head + R"("say \"Generate a concise, single-line task title\""]})",
         true},
        {"the words in the folder",
         R"({"type":"agent-turn-complete","thread-id":"t-3","cwd":"/w/\"input-messages\":[\"Generate a concise, )"
         R"(single-line task title","input-messages":["go"]})",
         true},
    };
}

#include "test_agent_status.moc"
