#include "kit/history/relative_time.h"

#include <QHash>
#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpletz.h>

#include <memory>
#include <string>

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

// ICU takes longer to build a calendar and a formatter than to use them, and a screen of notes
// asks for many dates in one locale and zone: each thread keeps the last ones it built. A screen's
// dates fall on few distances ("3 yr. ago"), and wording one costs more than counting it: each wording
// is kept too.
struct Formatting {
    std::string localeTag;
    icu::Locale locale;
    QByteArray zone;
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    QHash<std::pair<int, int>, QString> texts;
};

QByteArray zoneKey(const QDateTime& time) {
    if (time.timeSpec() == Qt::OffsetFromUTC) return "offset " + QByteArray::number(time.offsetFromUtc());
    return time.timeZone().id();
}

icu::Calendar* calendarFor(Formatting& formatting, const QDateTime& now, const icu::Locale& locale,
                           UErrorCode& status) {
    const QByteArray zone = zoneKey(now);
    if (!formatting.calendar || formatting.zone != zone) {
        formatting.calendar.reset(icu::Calendar::createInstance(zoneOf(now), locale, status));
        formatting.zone = zone;
        if (U_FAILURE(status)) formatting.calendar.reset();
    }
    return formatting.calendar.get();
}

// The largest calendar unit in which the two times differ, counted in whole units: 1 day and 23
// hours is "yesterday", not a rounded "2 days ago".
Distance distance(const QDateTime& date, const QDateTime& now, icu::Calendar* calendar, UErrorCode& status) {
    if (!calendar || U_FAILURE(status)) return {};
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

    thread_local Formatting formatting;
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locale.bcp47Name().toStdString();
    if (formatting.localeTag != tag || !formatting.formatter) {
        formatting = Formatting{};
        const icu::Locale icuLocale = icu::Locale::forLanguageTag(tag, status);
        if (U_FAILURE(status)) return locale.toString(date, QLocale::ShortFormat);
        auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
            icuLocale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) return locale.toString(date, QLocale::ShortFormat);
        formatting.localeTag = tag;
        formatting.locale = icuLocale;
        formatting.formatter = std::move(formatter);
    }
    const Distance past =
        distance(date, now, calendarFor(formatting, now, formatting.locale, status), status);
    if (U_FAILURE(status)) return locale.toString(date, QLocale::ShortFormat);
    const std::pair<int, int> key{past.count, int(past.unit)};
    if (const auto kept = formatting.texts.constFind(key); kept != formatting.texts.cend()) return *kept;
    icu::UnicodeString text;
    // The named form: "yesterday" and "last week" where the locale has such words.
    formatting.formatter->format(-double(past.count), past.unit, text, status);
    if (U_FAILURE(status)) return locale.toString(date, QLocale::ShortFormat);
    const QString wording =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
    formatting.texts.insert(key, wording);
    return wording;
}

} // namespace corvask::RelativeTime
