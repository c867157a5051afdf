#include "kit/sessions/pane_axis.h"

namespace corvask::PaneAxes {

QString rawValue(PaneAxis axis) {
    return axis == PaneAxis::horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical");
}

std::optional<PaneAxis> fromRawValue(QStringView raw) {
    if (raw == u"horizontal") return PaneAxis::horizontal;
    if (raw == u"vertical") return PaneAxis::vertical;
    return std::nullopt;
}

} // namespace corvask::PaneAxes
