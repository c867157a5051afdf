/*
 * Finds the coding agent credited in a commit message, and maps agents to and from their stored
 * words through one table.
 */
#include "kit/history/commit_agent.h"

#include "kit/enum_names.h"
#include "kit/history/spaces.h"

namespace corvask {

namespace {
constexpr EnumName<CommitAgent> agentNames[] = {
    {CommitAgent::claude, u"claude"},
    {CommitAgent::codex, u"codex"},
};
} // namespace

QString CommitAgents::rawValue(CommitAgent agent) {
    return EnumNames::name(agentNames, agent);
}

std::optional<CommitAgent> CommitAgents::fromRawValue(const QString& raw) {
    return EnumNames::value(agentNames, raw);
}

std::optional<CommitAgent> CommitAgents::coAuthor(QStringView body) {
    for (const QStringView line : body.tokenize(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) continue;
        // Case is ignored, so "Co-Authored-By" matches as well.
        if (trimmedSpaces(line.first(colon)).compare(u"co-authored-by", Qt::CaseInsensitive) != 0) continue;
        QStringView name = line.sliced(colon + 1);
        const qsizetype bracket = name.indexOf(u'<');
        // Cuts off the e-mail part; without a bracket the whole rest is the name.
        if (bracket >= 0) name = name.first(bracket);
        const QString lowered = trimmedSpaces(name).toString().toLower();
        // A prefix is enough: "Claude Opus" counts as claude. Any other co-author lets the search
        // go on to later lines.
        if (lowered.startsWith(u"claude")) return CommitAgent::claude;
        if (lowered.startsWith(u"codex")) return CommitAgent::codex;
    }
    return std::nullopt;
}

} // namespace corvask
