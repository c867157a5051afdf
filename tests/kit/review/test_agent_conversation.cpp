/*
 * Checks which identifier AgentConversation::id takes from a JSON payload. The key session_id is
 * preferred and thread-id is the fallback; a value is accepted only if it is a non-empty string of
 * letters, digits and hyphens. Everything else, including input that is not a JSON object, gives
 * an empty optional.
 */
#include "kit/review/agent_conversation.h"
#include "support/isolation.h"

using namespace corvask;

using Id = std::optional<QString>;
// Declared as a meta-type so that a data row can carry the optional.
Q_DECLARE_METATYPE(Id)

class AgentConversationTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void id_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Id>("expected");
        QTest::newRow("session id") << QByteArray(R"({"session_id":"abc-123","cwd":"/x"})") << Id("abc-123");
        QTest::newRow("session id first")
            << QByteArray(R"({"thread-id":"t1","session_id":"s1"})") << Id("s1");
        // An unusable session_id does not end the search: `a b` is refused for its space, and t1
        // is taken instead.
        QTest::newRow("space falls through")
            << QByteArray(R"({"session_id":"a b","thread-id":"t1"})") << Id("t1");
        QTest::newRow("null falls through")
            << QByteArray(R"({"session_id":null,"thread-id":"t1"})") << Id("t1");
        QTest::newRow("empty") << QByteArray(R"({"session_id":""})") << Id();
        QTest::newRow("underscore") << QByteArray(R"({"session_id":"a_b"})") << Id();
        QTest::newRow("shell text") << QByteArray(R"({"session_id":"x;rm -rf ~"})") << Id();
        QTest::newRow("quote") << QByteArray("{\"thread-id\":\"x'y\"}") << Id();
        QTest::newRow("control character") << QByteArray(R"({"thread-id":"x\u001by"})") << Id();
        QTest::newRow("number value") << QByteArray(R"({"thread-id":5})") << Id();
        QTest::newRow("letters and digits of any script")
            << QStringLiteral(R"({"session_id":"ünï-٤٢"})").toUtf8() << Id(QStringLiteral("ünï-٤٢"));
        // The raw literal leaves the escape to the JSON parser, which yields an e followed by a
        // combining accent. The accent is neither letter nor digit, so the value is refused.
        QTest::newRow("combining mark") << QStringLiteral(R"({"session_id":"e\u0301"})").toUtf8() << Id();
        QTest::newRow("array") << QByteArray(R"(["abc"])") << Id();
        QTest::newRow("invalid bytes") << QByteArray("{\"session_id\":\"a\xff\"}") << Id();
        QTest::newRow("not JSON") << QByteArray("session_id=abc") << Id();
        QTest::newRow("neither key") << QByteArray(R"({"id":"abc"})") << Id();
    }
    void id() {
        QFETCH(QByteArray, payload);
        QFETCH(Id, expected);
        QCOMPARE(AgentConversation::id(payload), expected);
    }
};

CORVASK_TEST_MAIN(AgentConversationTest)
#include "test_agent_conversation.moc"
