#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace corvask {

// One opaque colour with 8-bit components.
struct RGB {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    constexpr RGB() = default;
    constexpr RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
        : red(red), green(green), blue(blue) {}

    // From 0xRRGGBB; bits above the 24 are ignored.
    static constexpr RGB fromNumber(std::uint32_t value) {
        return RGB(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
    }

    // From fractions 0…1: at or below 0 gives 0, above 1 counts as 1, halves round away from zero.
    // Absent when a component is not a finite number, so a broken file never yields a colour.
    static std::optional<RGB> fromFractions(double red, double green, double blue);

    // Three or six hex digits after an optional "#" or "0x", surrounded by optional spaces and tabs.
    static std::optional<RGB> parseHex(const QString& text);

    // A hex colour or a colour name of the table below, case and white space ignored.
    static std::optional<RGB> parseColor(const QString& text);

    // "#RRGGBB" in upper case.
    QString hexText() const;

    // Relative luminance, 0 (black) to 1 (white).
    double luminance() const;

    // Contrast ratio, 1 to 21; the same in both orders.
    double contrast(const RGB& other) const;

    // Contrasts more with white than with black.
    bool isDark() const;

    // {"red": r, "green": g, "blue": b}.
    QJsonObject toJson() const;
    // Throws PlainError when a member is missing or not an integer from 0 to 255.
    static RGB fromJson(const QJsonObject& object);

    friend constexpr bool operator==(const RGB&, const RGB&) = default;
};

inline size_t qHash(const RGB& color, size_t seed = 0) {
    return qHashMulti(seed, color.red, color.green, color.blue);
}

// Lower-case colour name to 0xRRGGBB: the CSS names, with the X11 values of gray, grey, green, maroon and
// purple.
const QHash<QString, std::uint32_t>& cssColorNames();

} // namespace corvask
