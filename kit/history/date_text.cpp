#include "kit/history/date_text.h"

#include <unicode/datefmt.h>
#include <unicode/simpletz.h>

#include <memory>
#include <string>

namespace corvask::DateText {

namespace {

// Making a formatter loads the locale's patterns, which costs far more than formatting; one is kept
// per thread (ICU formatters are not shared across threads) for the locale last asked for.
struct Formatter {
    std::string tag;
    std::unique_ptr<icu::DateFormat> format;
};

icu::DateFormat* formatterFor(const QLocale& locale) {
    thread_local Formatter kept;
    const std::string tag = locale.bcp47Name().toStdString();
    if (kept.format && kept.tag == tag) return kept.format.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(tag, status);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
    if (U_FAILURE(status) || !format) return nullptr;
    kept = {tag, std::move(format)};
    return kept.format.get();
}

} // namespace

QString abbreviated(const QDateTime& date, const QLocale& locale) {
    icu::DateFormat* format = formatterFor(locale);
    if (!format) return locale.toString(date, QLocale::ShortFormat);
    // ICU would use the process's zone; the date's own offset at that instant is the one it reads in.
    format->adoptTimeZone(
        new icu::SimpleTimeZone(date.offsetFromUtc() * 1000, icu::UnicodeString(u"offset")));
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

} // namespace corvask::DateText
