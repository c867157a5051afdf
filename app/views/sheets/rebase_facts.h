#pragma once

#include "app/views/sheets/operation_sheet.h"
#include "kit/history/rebase_preview.h"

#include <QStringList>
#include <optional>

namespace corvask {

// How a rebase or merge with another ref will go: the conflicts git expects, the uncommitted files
// put aside for it, and an agent at work meanwhile.
namespace RebaseFacts {

QList<FactLine> lines(const std::optional<QStringList>& conflicts, int uncommitted, bool agentAtWork);

// What git leaves out of the commits it replays onto the target: the merge commits it flattens and
// the commits whose change the target has already. None when it replays every commit.
QList<FactLine> leftOut(const RebasePreview& preview, const QString& target);

} // namespace RebaseFacts

} // namespace corvask
