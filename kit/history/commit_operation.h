#pragma once

#include <QString>

namespace corvask {

// Applying existing commits to the current branch: backwards or forwards.
enum class CommitOperation : quint8 { revert, cherryPick };

namespace CommitOperations {
// "revert" or "cherry-pick".
QString verb(CommitOperation operation);
} // namespace CommitOperations

} // namespace corvask
