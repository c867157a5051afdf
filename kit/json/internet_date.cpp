/*
 * Converts between QDateTime and fixed-width UTC text with integer arithmetic on seconds and
 * Julian days. Formatting floors the time to whole seconds, then splits it into a day number and
 * the seconds within that day. Parsing checks the length and separators before reading digits at
 * fixed places, then joins day and time again and takes off the offset.
 */
#include "kit/json/internet_date.h"

#include <QDate>

namespace corvask::InternetDate {

namespace {
constexpr qint64 secondsPerDay = 86400;
const qint64 epochJulianDay = QDate(1970, 1, 1).toJulianDay();

// Division in C++ rounds towards zero, so a negative remainder takes off one more: -1 over 1000 is
// 0 with remainder -1, giving -1. The divisor must be positive.
qint64 floorDivide(qint64 value, qint64 divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

void putDigits(char16_t*& out, int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t('0' + value % 10);
        value /= 10;
    }
    out += count;
}

// Reads `count` decimal digits at `at`, or -1.
int digits(QStringView text, qsizetype at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

QString format(const QDateTime& date) {
    const qint64 seconds = floorDivide(date.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDivide(seconds, secondsPerDay);
    // Because days is floored, this stays within 0 to 86399 before 1970 too: second -1 is day -1,
    // second 86399, or 23:59:59.
    const qint64 inDay = seconds - days * secondsPerDay;
    int year, month, day;
    QDate::fromJulianDay(epochJulianDay + days).getDate(&year, &month, &day);
    QString text(20, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    putDigits(out, year, 4);
    *out++ = '-';
    putDigits(out, month, 2);
    *out++ = '-';
    putDigits(out, day, 2);
    *out++ = 'T';
    putDigits(out, int(inDay / 3600), 2);
    *out++ = ':';
    putDigits(out, int(inDay / 60 % 60), 2);
    *out++ = ':';
    putDigits(out, int(inDay % 60), 2);
    *out++ = 'Z';
    return text;
}

std::optional<QDateTime> parse(QStringView text) {
    // Must come first: the lambda and digits() index the text without checking its length.
    if (text.size() != 20 && text.size() != 25) return std::nullopt;
    auto at = [&](qsizetype i, char c) { return text[i] == QLatin1Char(c); };
    if (!at(4, '-') || !at(7, '-') || !at(10, 'T') || !at(13, ':') || !at(16, ':')) return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    // Month and day get their upper bounds here, so 2025-02-30 is refused.
    if (!date.isValid()) return std::nullopt;
    qint64 offset = 0;
    if (text.size() == 20) {
        if (!at(19, 'Z')) return std::nullopt;
    } else {
        const bool plus = at(19, '+');
        if ((!plus && !at(19, '-')) || !at(22, ':')) return std::nullopt;
        const int offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        // 10:00:00+02:00 gives 7200, which is subtracted below to reach 08:00:00Z.
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (plus ? 1 : -1);
    }
    const qint64 seconds =
        (date.toJulianDay() - epochJulianDay) * secondsPerDay + hour * 3600 + minute * 60 + second - offset;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace corvask::InternetDate
