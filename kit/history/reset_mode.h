#pragma once

#include <QString>
#include <optional>

namespace corvask {

// git's three ways of moving a branch: keep index and files, keep files, keep nothing.
enum class ResetMode : quint8 { soft, mixed, hard };

namespace ResetModes {
QString rawValue(ResetMode mode);
// Absent for any other text.
std::optional<ResetMode> fromRawValue(const QString& raw);
} // namespace ResetModes

} // namespace corvask
