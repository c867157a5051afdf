/*
 * Turns session records into JSON and back, one object per record and one array per list. Reading
 * is lenient about what is absent and strict about what is present: a missing optional field keeps
 * the record's default, while a value of the wrong type fails the record, and one failed record
 * fails the list. Callers so get the complete list or nothing, not a shortened one.
 */
#include "kit/sessions/saved_session.h"

#include "kit/json/uuid_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvask {

namespace {

// Writer and reader share these keys. Changing a text makes records saved earlier lose that field
// or, for the id and the kind, fail to decode.
const QString idKey = QStringLiteral("id");
const QString kindKey = QStringLiteral("kind");
const QString worktreeKey = QStringLiteral("worktree");
const QString conversationKey = QStringLiteral("conversation");
const QString nameKey = QStringLiteral("name");
const QString pendingKey = QStringLiteral("pending");
const QString pendingNotesKey = QStringLiteral("pendingNotes");

// Absent or null: none. Any other value that is no string makes the record unreadable.
bool readOptional(const QJsonObject& object, const QString& key, std::optional<QString>& out) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

// Absent or null: none. Anything but an array of ids makes the record unreadable.
bool readIds(const QJsonObject& object, const QString& key, QList<QUuid>& out) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isArray()) return false;
    for (const QJsonValue& each : value.toArray()) {
        const std::optional<QUuid> id = UuidText::parse(each.toString());
        // toString() gives an empty string for a value that is no string, so the type is tested as
        // well. Ids read before a bad one stay in `out`; fromJson then drops the whole record.
        if (!each.isString() || !id) return false;
        out.append(*id);
    }
    return true;
}

} // namespace

QJsonObject SavedSession::toJson() const {
    QJsonObject object{{idKey, UuidText::format(id)}, {kindKey, SessionKinds::rawValue(kind)}};
    if (worktree) object.insert(worktreeKey, *worktree);
    if (conversation) object.insert(conversationKey, *conversation);
    if (name) object.insert(nameKey, *name);
    if (pending) object.insert(pendingKey, *pending);
    // An empty list is left out; readIds takes the absent key as an empty list again.
    if (!pendingNotes.isEmpty()) {
        QJsonArray ids;
        // Inside this loop `id` is a note's id and hides the session's own.
        for (const QUuid& id : pendingNotes)
            ids.append(UuidText::format(id));
        object.insert(pendingNotesKey, ids);
    }
    return object;
}

std::optional<SavedSession> SavedSession::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    SavedSession record;
    const std::optional<QUuid> id = UuidText::parse(object.value(idKey).toString());
    const std::optional<SessionKind> kind = SessionKinds::fromRawValue(object.value(kindKey).toString());
    // A new record's kind is shell by default, so a missing or unreadable kind has to fail here,
    // or it would pass for a shell session.
    if (!object.value(idKey).isString() || !id || !object.value(kindKey).isString() || !kind)
        return std::nullopt;
    record.id = *id;
    record.kind = *kind;
    if (!readOptional(object, worktreeKey, record.worktree) ||
        !readOptional(object, conversationKey, record.conversation) ||
        !readOptional(object, nameKey, record.name) || !readOptional(object, pendingKey, record.pending) ||
        !readIds(object, pendingNotesKey, record.pendingNotes))
        return std::nullopt;
    return record;
}

QByteArray SavedSession::encodeList(const QList<SavedSession>& records) {
    QJsonArray array;
    for (const SavedSession& record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<SavedSession>> SavedSession::decodeList(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // An empty array is a valid list without records, which joinSessions treats differently from
    // nothing.
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<SavedSession> records;
    for (const QJsonValue& value : document.array()) {
        std::optional<SavedSession> record = SavedSession::fromJson(value);
        if (!record) return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

} // namespace corvask
