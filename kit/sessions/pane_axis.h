#pragma once

#include <QString>
#include <optional>

namespace corvask {

// How a split divides its area: horizontal puts children side by side (first leftmost), vertical stacks
// them (first on top), each in an equal share.
enum class PaneAxis { horizontal, vertical };

namespace PaneAxes {
QString rawValue(PaneAxis axis);
std::optional<PaneAxis> fromRawValue(QStringView raw);
} // namespace PaneAxes

} // namespace corvask
