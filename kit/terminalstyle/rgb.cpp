/*
 * Converts colours between fractions, hex text, names, JSON and 8-bit components, and measures how
 * light they are. Text is tried as hex first and then looked up as a name; both ways end in the
 * same packed number. Contrast and the dark test build on the relative luminance.
 */
#include "kit/terminalstyle/rgb.h"

#include "kit/error.h"
#include "kit/terminalstyle/blank.h"

#include <QJsonValue>
#include <cmath>

namespace corvask {

namespace {

// 0.5 gives 127.5 and so 128. NaN must be ruled out before the call, as fromFractions does,
// because it would pass both limits.
std::uint8_t fractionToByte(double value) {
    if (value <= 0) return 0;
    return std::uint8_t(std::round(std::min(value, 1.0) * 255)); // std::round takes halves away from zero
}

// Undoes the sRGB curve. Components up to 10 take the straight part; 128 gives about 0.216, not
// one half.
double linear(std::uint8_t component) {
    const double c = component / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<RGB> RGB::fromFractions(double red, double green, double blue) {
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue)) return std::nullopt;
    return RGB(fractionToByte(red), fractionToByte(green), fractionToByte(blue));
}

std::optional<RGB> RGB::parseHex(const QString& text) {
    QStringView digits = trimmedBlank(text);
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.sliced(1);
    else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.sliced(2);

    // Declared outside the branch because digits may view it until the end of the function. "#1af"
    // becomes "11aaff".
    QString doubled;
    if (digits.size() == 3) {
        for (const QChar c : digits)
            doubled.append(c).append(c);
        digits = doubled;
    }
    if (digits.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | std::uint32_t(digit);
    }
    return fromNumber(value);
}

std::optional<RGB> RGB::parseColor(const QString& text) {
    if (const auto hex = parseHex(text)) return hex;
    QString name;
    name.reserve(text.size());
    // Inner spaces go as well, so "Light Blue" is looked up as "lightblue".
    for (const QChar c : text)
        if (!c.isSpace()) name.append(c.toLower());
    const auto& names = cssColorNames();
    const auto found = names.constFind(name);
    if (found == names.constEnd()) return std::nullopt;
    return fromNumber(*found);
}

QString RGB::hexText() const {
    return QString::asprintf("#%02X%02X%02X", red, green, blue);
}

double RGB::luminance() const {
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double RGB::contrast(const RGB& other) const {
    const double a = luminance(), b = other.luminance();
    // The lighter colour goes on top, which makes the order irrelevant. White and black give 1.05
    // / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool RGB::isDark() const {
    // The balance lies at a luminance of about 0.18, so mid grey (128) counts as light: 3.9
    // against white, 5.3 against black.
    return contrast(RGB(255, 255, 255)) > contrast(RGB(0, 0, 0));
}

QJsonObject RGB::toJson() const {
    return QJsonObject{
        {QStringLiteral("red"), red}, {QStringLiteral("green"), green}, {QStringLiteral("blue"), blue}};
}

RGB RGB::fromJson(const QJsonObject& object) {
    auto component = [&](const QString& name) {
        const QJsonValue value = object.value(name);
        // A missing member gives -1 and fails the tests; 1.5 fails the comparison with its floor.
        const double number = value.toDouble(-1);
        if (!value.isDouble() || number < 0 || number > 255 || number != std::floor(number))
            throw PlainError(QStringLiteral("\"%1\" is not an integer from 0 to 255").arg(name));
        return std::uint8_t(number);
    };
    return RGB(component(QStringLiteral("red")), component(QStringLiteral("green")),
               component(QStringLiteral("blue")));
}

} // namespace corvask
