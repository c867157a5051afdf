/*
 * Supplies the wording for a revert or a cherry-pick. Each function tests for revert alone and
 * gives the cherry-pick wording for anything else, so a further operation would need its own case
 * in every function here.
 */
#include "kit/history/commit_operation.h"

namespace corvask::CommitOperations {

QString verb(CommitOperation operation) {
    return operation == CommitOperation::revert ? QStringLiteral("revert") : QStringLiteral("cherry-pick");
}

QString label(CommitOperation operation) {
    return operation == CommitOperation::revert ? QStringLiteral("Revert") : QStringLiteral("Cherry-pick");
}

QString pastTense(CommitOperation operation) {
    return operation == CommitOperation::revert ? QStringLiteral("Reverted")
                                                : QStringLiteral("Cherry-picked");
}

QString placeWord(CommitOperation operation) {
    return operation == CommitOperation::revert ? QStringLiteral("on") : QStringLiteral("onto");
}

} // namespace corvask::CommitOperations
