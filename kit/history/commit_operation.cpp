#include "kit/history/commit_operation.h"

namespace corvask::CommitOperations {

QString verb(CommitOperation operation) {
    return operation == CommitOperation::revert ? QStringLiteral("revert") : QStringLiteral("cherry-pick");
}

} // namespace corvask::CommitOperations
