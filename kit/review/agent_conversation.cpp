/*
 * Reads an agent's JSON payload and returns the first acceptable conversation id, trying the keys
 * in a fixed order. A payload that does not parse, or is not an object, gives nothing.
 */
#include "kit/review/agent_conversation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace corvask {

namespace {
// Goes by whole code points, so a letter stored as a surrogate pair is judged as one.
bool isConversationId(const QString& text) {
    if (text.isEmpty()) return false;
    // toUcs4 turns an unpaired surrogate into U+FFFD, which is neither a letter nor a number.
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar != U'-' && !QChar::isLetterOrNumber(scalar)) return false;
    }
    return true;
}
} // namespace

std::optional<QString> AgentConversation::id(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject payload = document.object();
    for (const char* key : {"session_id", "thread-id"}) {
        const QJsonValue value = payload.value(QLatin1String(key));
        // A refused value does not end the search: {"session_id": "a b", "thread-id": "x1"} gives
        // "x1".
        if (value.isString() && isConversationId(value.toString())) return value.toString();
    }
    return std::nullopt;
}

} // namespace corvask
