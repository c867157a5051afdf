#pragma once

#include <QString>
#include <optional>

namespace corvask {

// An AI coding agent recognised as a commit's co-author.
enum class CommitAgent { claude, codex };

namespace CommitAgents {
QString rawValue(CommitAgent agent);
// Absent for any other text.
std::optional<CommitAgent> fromRawValue(const QString& raw);

// The agent named by a body's first "Co-authored-by:" line that names one, if any.
std::optional<CommitAgent> coAuthor(QStringView body);
} // namespace CommitAgents

} // namespace corvask
