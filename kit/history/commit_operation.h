#pragma once

#include <QString>

namespace corvask {

// Applying existing commits to the current branch: backwards or forwards.
enum class CommitOperation : quint8 { revert, cherryPick };

namespace CommitOperations {
// "revert" or "cherry-pick".
QString verb(CommitOperation operation);
// "Revert" or "Cherry-pick": the operation's label.
QString label(CommitOperation operation);
// "Reverted" or "Cherry-picked".
QString pastTense(CommitOperation operation);
// How the commits stand to the branch: reverted "on" it, cherry-picked "onto" it.
QString placeWord(CommitOperation operation);
} // namespace CommitOperations

} // namespace corvask
