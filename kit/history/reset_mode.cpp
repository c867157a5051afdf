#include "kit/history/reset_mode.h"

namespace corvask {

QString ResetModes::rawValue(ResetMode mode) {
    switch (mode) {
    case ResetMode::soft:
        return QStringLiteral("soft");
    case ResetMode::mixed:
        return QStringLiteral("mixed");
    case ResetMode::hard:
        return QStringLiteral("hard");
    }
    return {};
}

std::optional<ResetMode> ResetModes::fromRawValue(const QString& raw) {
    for (const ResetMode mode : {ResetMode::soft, ResetMode::mixed, ResetMode::hard})
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

} // namespace corvask
