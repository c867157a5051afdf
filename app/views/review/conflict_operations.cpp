/*
 * Hands out one process-wide table of conflict operations, its entries empty at first.
 */
#include "app/views/review/conflict_operations.h"

namespace corvask {

ConflictOperations& ConflictOperations::shared() {
    static ConflictOperations operations;
    return operations;
}

} // namespace corvask
