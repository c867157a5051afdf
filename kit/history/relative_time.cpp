#include "kit/history/relative_time.h"

#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpletz.h>

#include <memory>

namespace corvask::RelativeTime {

namespace {

icu::TimeZone* zoneOf(const QDateTime& time) {
    if (time.timeSpec() == Qt::OffsetFromUTC)
        return new icu::SimpleTimeZone(time.offsetFromUtc() * 1000, icu::UnicodeString(u"offset"));
    const QByteArray id = time.timeZone().id();
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData()));
}

struct Distance {
    int count = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
};

// The largest calendar unit in which the two times differ, counted in whole units: 1 day and 23
// hours is "yesterday", not a rounded "2 days ago".
Distance distance(const QDateTime& date, const QDateTime& now, const icu::Locale& locale,
                  UErrorCode& status) {
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zoneOf(now), locale, status));
    if (U_FAILURE(status)) return {};
    calendar->setTime(UDate(date.toMSecsSinceEpoch()), status);
    const UDate target = UDate(now.toMSecsSinceEpoch());
    static constexpr std::pair<UCalendarDateFields, URelativeDateTimeUnit> units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND}};
    // Each difference moves the calendar on by the whole units counted, so the next one counts
    // only what is left.
    for (const auto& [field, unit] : units) {
        const int count = calendar->fieldDifference(target, field, status);
        if (U_FAILURE(status)) return {};
        if (count != 0) return {count, unit};
    }
    return {};
}

} // namespace

QString string(const QDateTime& date, const QDateTime& now, const QLocale& locale) {
    if (date.secsTo(now) < 60) return QStringLiteral("just now");

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    const Distance past = distance(date, now, icuLocale, status);
    icu::RelativeDateTimeFormatter formatter(icuLocale, nullptr, UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    // The named form: "yesterday" and "last week" where the locale has such words.
    formatter.format(-double(past.count), past.unit, text, status);
    if (U_FAILURE(status)) return locale.toString(date, QLocale::ShortFormat);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

} // namespace corvask::RelativeTime
