#include "kit/sessions/agent_status.h"

#include "kit/git/shell_path.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace corvask::AgentStatus {

namespace {

QString append(const char* word, const QString& quotedStatus) {
    return QStringLiteral("printf '") + QLatin1String(word) + QStringLiteral("\\n' >> ") + quotedStatus;
}

QJsonArray group(const QString& command, const QString& matcher = {}) {
    QJsonObject hook{{QStringLiteral("type"), QStringLiteral("command")},
                     {QStringLiteral("command"), command}};
    QJsonObject entry{{QStringLiteral("hooks"), QJsonArray{hook}}};
    if (!matcher.isEmpty()) entry.insert(QStringLiteral("matcher"), matcher);
    return QJsonArray{entry};
}

} // namespace

QByteArray claudeSettings(const QString& statusFile, const QString& conversationFile) {
    const QString status = ShellPath::singleQuoted(statusFile);
    const QString conversation = ShellPath::singleQuoted(conversationFile);
    const QJsonObject hooks{
        {QStringLiteral("SessionStart"), group(QStringLiteral("cat > ") + conversation +
                                               QStringLiteral("; ") + append("conversation", status))},
        {QStringLiteral("UserPromptSubmit"), group(append("busy", status))},
        {QStringLiteral("PreToolUse"), group(append("busy", status), QStringLiteral("*"))},
        {QStringLiteral("Notification"),
         group(append("waiting", status), QStringLiteral("permission_prompt"))},
        {QStringLiteral("Stop"), group(append("idle", status))},
        {QStringLiteral("SessionEnd"), group(append("ended", status))},
    };
    // QJsonObject keeps its keys sorted, and Qt writes "/" as it is.
    return QJsonDocument(QJsonObject{{QStringLiteral("hooks"), hooks}}).toJson(QJsonDocument::Compact);
}

QByteArray codexNotify(const QString& statusFile, const QString& conversationFile) {
    const QString status = ShellPath::singleQuoted(statusFile);
    // Codex runs hidden threads of its own (a title for the task, a catch-up on resume) that call the
    // notify program too, with a thread id of their own that Codex does not keep. Their reports are
    // dropped here, before they can overwrite the turn's payload, by the request Codex gives them:
    // Codex writes the payload as compact JSON, so the field's opening is exact.
    QString helpers;
    for (const char* opening : {"Generate a concise, single-line task title",
                                "Write a brief catch-up for a user returning to this Codex task"})
        helpers += (helpers.isEmpty() ? QString() : QStringLiteral("|")) +
                   QStringLiteral("*'\"input-messages\":[\"") + QLatin1String(opening) + QStringLiteral("'*");
    const QString script = QStringLiteral("case \"$0\" in ") + helpers + QStringLiteral(") exit 0;; esac; ") +
                           QStringLiteral("umask 077; printf '%s' \"$0\" > ") +
                           ShellPath::singleQuoted(conversationFile) + QStringLiteral("; ") +
                           append("conversation", status) + QStringLiteral("; ") + append("idle", status);
    return QJsonDocument(QJsonArray{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script})
        .toJson(QJsonDocument::Compact);
}

Reading read(const QByteArray& appended) {
    const QStringList lines = QString::fromUtf8(appended).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString conversation = QStringLiteral("conversation");
    Reading reading;
    reading.conversation = lines.contains(conversation);
    const qsizetype lastEnded = lines.lastIndexOf(QStringLiteral("ended"));
    reading.ended = lastEnded >= 0;
    const QStringList tail = lines.mid(lastEnded + 1);
    reading.conversationAfterEnded = tail.contains(conversation);
    for (auto line = tail.crbegin(); line != tail.crend() && !reading.word; ++line)
        reading.word = AgentStates::fromRawValue(*line);
    return reading;
}

} // namespace corvask::AgentStatus
