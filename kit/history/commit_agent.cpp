#include "kit/history/commit_agent.h"

#include "kit/history/spaces.h"

namespace corvask {

QString CommitAgents::rawValue(CommitAgent agent) {
    switch (agent) {
    case CommitAgent::claude:
        return QStringLiteral("claude");
    case CommitAgent::codex:
        return QStringLiteral("codex");
    }
    return {};
}

std::optional<CommitAgent> CommitAgents::fromRawValue(const QString& raw) {
    for (const CommitAgent agent : {CommitAgent::claude, CommitAgent::codex})
        if (rawValue(agent) == raw) return agent;
    return std::nullopt;
}

std::optional<CommitAgent> CommitAgents::coAuthor(QStringView body) {
    for (const QStringView line : body.tokenize(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) continue;
        if (trimmedSpaces(line.first(colon)).compare(u"co-authored-by", Qt::CaseInsensitive) != 0) continue;
        QStringView name = line.sliced(colon + 1);
        const qsizetype bracket = name.indexOf(u'<');
        if (bracket >= 0) name = name.first(bracket);
        const QString lowered = trimmedSpaces(name).toString().toLower();
        if (lowered.startsWith(u"claude")) return CommitAgent::claude;
        if (lowered.startsWith(u"codex")) return CommitAgent::codex;
    }
    return std::nullopt;
}

} // namespace corvask
