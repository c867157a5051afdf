#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace corvask::RelativeTime {

// How long before `now` the date lies, as a short text: "just now" under a minute (and for any
// date after now), otherwise ICU's abbreviated relative wording in the locale, such as
// "5 min. ago" or "yesterday". Calendar units are counted in now's time zone.
QString string(const QDateTime& date, const QDateTime& now, const QLocale& locale);

} // namespace corvask::RelativeTime
