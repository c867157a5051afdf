#pragma once

#include "kit/review/review_note.h"

#include <QList>
#include <QString>
#include <optional>

namespace corvask {

// The texts typed into an agent's terminal. They are fixed English texts and every one of them leaves
// through sanitized(), so a request can neither end a bracketed paste early nor submit itself.
namespace AgentRequest {
// The request to address a set of notes. Paths under the user's home folder are shown with "~".
QString review(const QList<ReviewNote>& notes, const QString& worktree, const std::optional<QString>& branch,
               const QString& addendum);
// The request to resolve the conflict in one file.
QString conflict(const QString& path, const QString& worktree, const std::optional<QString>& branch);
// Removes C0 controls but line feed and tab, DEL and C1 controls; line and paragraph separators become
// line feeds.
QString sanitized(const QString& text);
// The sanitized text between the bracketed-paste markers, without a Return.
QString bracketedPaste(const QString& text);
} // namespace AgentRequest

} // namespace corvask
