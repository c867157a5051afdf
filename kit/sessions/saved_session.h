#pragma once

#include "kit/sessions/session_kind.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace corvask {

// The record of one session, as saved for the next launch and kept for reopening a closed one.
struct SavedSession {
    QUuid id;
    SessionKind kind = SessionKind::shell;
    std::optional<QString> worktree;     // none: shared by every worktree
    std::optional<QString> conversation; // the agent conversation to resume
    std::optional<QString> name;         // the user's name for the session's tab
    std::optional<QString> pending;      // a request held for the session that no agent has taken
    QList<QUuid> pendingNotes;           // the review notes that request carries

    // "id" (upper case), "kind", and the optional fields only when set ("pendingNotes": upper-case ids).
    QJsonObject toJson() const;
    // Absent and null optional fields read as none, unknown keys are ignored; nothing for a missing or
    // malformed id or kind.
    static std::optional<SavedSession> fromJson(const QJsonValue& value);

    // A compact JSON array; decoding fails as a whole when any record fails.
    static QByteArray encodeList(const QList<SavedSession>& records);
    static std::optional<QList<SavedSession>> decodeList(const QByteArray& data);

    bool operator==(const SavedSession& other) const = default;
};

} // namespace corvask
