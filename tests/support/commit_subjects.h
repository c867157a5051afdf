#pragma once

#include "kit/history/commit.h"

#include <QStringList>

namespace corvask::testing {

// The subjects of commits in their order, for comparing a history at a glance.
QStringList subjects(const QList<Commit>& commits);

} // namespace corvask::testing
