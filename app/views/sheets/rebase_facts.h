#pragma once

#include "app/views/sheets/operation_sheet.h"

#include <QStringList>
#include <optional>

namespace corvask {

// How a rebase or merge with another ref will go: the conflicts git expects, the uncommitted files
// put aside for it, and an agent at work meanwhile.
namespace RebaseFacts {

QList<FactLine> lines(const std::optional<QStringList>& conflicts, int uncommitted, bool agentAtWork);

} // namespace RebaseFacts

} // namespace corvask
