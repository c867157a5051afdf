#include "kit/history/date_text.h"

#include <unicode/datefmt.h>
#include <unicode/simpletz.h>

#include <memory>

namespace corvask::DateText {

QString abbreviated(const QDateTime& date, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
    if (U_FAILURE(status) || !format) return locale.toString(date, QLocale::ShortFormat);
    // ICU would use the process's zone; the date's own offset at that instant is the one it reads in.
    format->adoptTimeZone(
        new icu::SimpleTimeZone(date.offsetFromUtc() * 1000, icu::UnicodeString(u"offset")));
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

} // namespace corvask::DateText
