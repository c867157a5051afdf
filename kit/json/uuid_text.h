#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace corvask {

// The stored text form of a UUID: 36 characters, groups of 8, 4, 4, 4 and 12 hex digits.
namespace UuidText {
// Upper case.
QString format(const QUuid& uuid);
// Either case; nothing for any other text (braces included).
std::optional<QUuid> parse(QStringView text);
} // namespace UuidText

} // namespace corvask
