#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace corvask::DateText {

// The date with the abbreviated date style and the short time style of the locale ("Dec 18, 2026,
// 3:04 PM" in American English, "18.12.2026, 15:04" in German), in the date's own time zone.
QString abbreviated(const QDateTime& date, const QLocale& locale);

} // namespace corvask::DateText
