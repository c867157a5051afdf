#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace corvask {

// Stored dates: ISO 8601 internet date-time in UTC with whole seconds, such as 2025-03-14T09:26:53Z.
namespace InternetDate {
// Fractions of a second are dropped (towards the past).
QString format(const QDateTime& date);
// Accepts "Z" or a "+hh:mm"/"-hh:mm" offset; a fraction of a second or any other form gives nothing.
std::optional<QDateTime> parse(QStringView text);
} // namespace InternetDate

} // namespace corvask
