#include "kit/sessions/agent_command.h"
#include "kit/sessions/agent_status.h"
#include "support/isolation.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace corvask;

Q_DECLARE_METATYPE(std::optional<AgentState>)
Q_DECLARE_METATYPE(std::optional<QString>)

// Exact expectations, at the end of the file (their raw strings confuse the scan for Q_OBJECT).
QByteArray expectedSettings();
QByteArray expectedNotify();

class AgentStatusTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The hook settings, byte for byte, for paths that hold a space and a single quote.
    void writesClaudeSettingsExactly() {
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

    void buildsAgentCommandLines_data() {
        QTest::addColumn<bool>("codex");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<std::optional<QString>>("conversation");
        QTest::addColumn<QString>("expected");
        const std::optional<QString> none;
        const std::optional<QString> id = QStringLiteral("ab-12");
        QTest::newRow("claude new") << false << false << id
                                    << QStringLiteral("claude --settings '/s dir/it'\\''s.json'");
        QTest::newRow("claude resume id")
            << false << true << id
            << QStringLiteral("claude --settings '/s dir/it'\\''s.json' --resume 'ab-12'");
        QTest::newRow("claude resume quote")
            << false << true << std::optional<QString>(QStringLiteral("a'b"))
            << QStringLiteral("claude --settings '/s dir/it'\\''s.json' --resume 'a'\\''b'");
        QTest::newRow("claude continue")
            << false << true << none << QStringLiteral("claude --settings '/s dir/it'\\''s.json' --continue");
        QTest::newRow("codex new") << true << false << id
                                   << QStringLiteral("codex -c 'notify=[\"x'\\''y\"]'");
        QTest::newRow("codex resume id")
            << true << true << id << QStringLiteral("codex -c 'notify=[\"x'\\''y\"]' resume 'ab-12'");
        QTest::newRow("codex resume last")
            << true << true << none << QStringLiteral("codex -c 'notify=[\"x'\\''y\"]' resume --last");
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
        QTest::newRow("busy idle") << QByteArray("busy\nidle\n") << false << false << false
                                   << std::optional(AgentState::idle);
        QTest::newRow("ended conversation busy") << QByteArray("ended\nconversation\nbusy\n") << true << true
                                                 << true << std::optional(AgentState::busy);
        QTest::newRow("busy ended: empty tail")
            << QByteArray("busy\nended\n") << false << true << false << none;
        QTest::newRow("conversation before ended") << QByteArray("conversation\nended\nwaiting\n") << true
                                                   << true << false << std::optional(AgentState::waiting);
        QTest::newRow("last of two ended counts")
            << QByteArray("ended\nidle\nended\n") << false << true << false << none;
        QTest::newRow("only exact words") << QByteArray(" idle\nbusy.\nIdle\n\n\nunknown\nwaiting \n")
                                          << false << false << false << std::optional(AgentState::unknown);
        QTest::newRow("invalid UTF-8 repaired")
            << QByteArray("\xff\xfe\nidle\n") << false << false << false << std::optional(AgentState::idle);
        QTest::newRow("no final line feed")
            << QByteArray("busy\nidle") << false << false << false << std::optional(AgentState::idle);
    }

    void readsAppendedLines() {
        QFETCH(QByteArray, appended);
        const AgentStatus::Reading reading = AgentStatus::read(appended);
        QTEST(reading.conversation, "conversation");
        QTEST(reading.ended, "ended");
        QTEST(reading.conversationAfterEnded, "conversationAfterEnded");
        QTEST(reading.word, "word");
    }
};

CORVASK_TEST_MAIN(AgentStatusTest)
#include "test_agent_status.moc"

// The settings for /data dir/it's/ID.status and /data dir/it's/ID.conversation.json.
QByteArray expectedSettings() {
    // JSON escapes the backslash of each '\''.
    const QByteArray s = R"('/data dir/it'\\''s/ID.status')";
    const QByteArray c = R"('/data dir/it'\\''s/ID.conversation.json')";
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
    return R"(["/bin/sh","-c","printf '%s' \"$0\" > '/d/it'\\''s/C.json'; printf 'conversation\\n' >> '/d/S.status'; printf 'idle\\n' >> '/d/S.status'"])";
}
