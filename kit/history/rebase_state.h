#pragma once

#include <QString>
#include <optional>

namespace corvask {

// One of the files in which git keeps a running rebase's state ("onto", "head-name", "msgnum",
// ...), trimmed of white space at both ends; absent when it cannot be read as UTF-8 text. Runs no git.
std::optional<QString> readStateFile(const QString& name, const QString& folder);

} // namespace corvask
