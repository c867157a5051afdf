/*
 * Converts split axes to and from the text that PaneTree stores in its JSON; both directions read
 * one table, so they cannot drift apart.
 */
#include "kit/sessions/pane_axis.h"

#include "kit/enum_names.h"

namespace corvask::PaneAxes {

namespace {
constexpr EnumName<PaneAxis> axisNames[] = {
    {PaneAxis::horizontal, u"horizontal"},
    {PaneAxis::vertical, u"vertical"},
};
} // namespace

QString rawValue(PaneAxis axis) {
    return EnumNames::name(axisNames, axis);
}

std::optional<PaneAxis> fromRawValue(QStringView raw) {
    return EnumNames::value(axisNames, raw);
}

} // namespace corvask::PaneAxes
