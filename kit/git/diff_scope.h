#pragma once

#include <QString>
#include <optional>

namespace corvask {

// Which changes a review shows.
enum class DiffScope { uncommitted, staged, branch };

namespace DiffScopes {
QString rawValue(DiffScope scope);
// Absent for any other text.
std::optional<DiffScope> fromRawValue(const QString& raw);
inline constexpr DiffScope all[] = {DiffScope::uncommitted, DiffScope::staged, DiffScope::branch};
} // namespace DiffScopes

} // namespace corvask
