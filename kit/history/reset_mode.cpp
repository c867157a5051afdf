/*
 * Turns reset modes into words and back through one table, so both directions agree; a new mode
 * needs a row here.
 */
#include "kit/history/reset_mode.h"

#include "kit/enum_names.h"

namespace corvask {

namespace {
constexpr EnumName<ResetMode> modeNames[] = {
    {ResetMode::soft, u"soft"},
    {ResetMode::mixed, u"mixed"},
    {ResetMode::hard, u"hard"},
};
} // namespace

QString ResetModes::rawValue(ResetMode mode) {
    return EnumNames::name(modeNames, mode);
}

std::optional<ResetMode> ResetModes::fromRawValue(const QString& raw) {
    return EnumNames::value(modeNames, raw);
}

} // namespace corvask
