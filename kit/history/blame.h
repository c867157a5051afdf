#pragma once

#include "kit/history/commit.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace corvask {

struct BlameLine {
    std::optional<QString> hash; // absent for a line that is not committed yet
    QString text;                // without the porcelain tab in front

    // git's `blame --porcelain` output, one entry per content line.
    static QList<BlameLine> parsePorcelain(QStringView output);

    friend bool operator==(const BlameLine&, const BlameLine&) = default;
};

size_t qHash(const BlameLine& line, size_t seed = 0);

// Who wrote a line, as the share bar groups them.
struct LineAuthor {
    enum class Kind { agent, person, you, others, uncommitted };
    Kind kind = Kind::others;
    CommitAgent agent = CommitAgent::claude; // for agent
    QString name;                            // for person

    static LineAuthor ofAgent(CommitAgent agent) { return {Kind::agent, agent, {}}; }
    static LineAuthor ofPerson(const QString& name) { return {Kind::person, CommitAgent::claude, name}; }
    static LineAuthor of(Kind kind) { return {kind, CommitAgent::claude, {}}; }

    friend bool operator==(const LineAuthor& a, const LineAuthor& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::agent) return a.agent == b.agent;
        if (a.kind == Kind::person) return a.name == b.name;
        return true;
    }
};

size_t qHash(const LineAuthor& author, size_t seed = 0);

struct AuthorShare {
    LineAuthor author;
    int lines = 0;
    friend bool operator==(const AuthorShare&, const AuthorShare&) = default;
};

struct Blame {
    QList<BlameLine> lines;
    QHash<QString, Commit> commits; // by hash, for the commits the log returned

    // Authors with their line counts, most first; at most `personLimit` people, the rest folded
    // into others.
    QList<AuthorShare> authorShares(const std::optional<QString>& userEmail, int personLimit) const;

    friend bool operator==(const Blame&, const Blame&) = default;
};

} // namespace corvask
