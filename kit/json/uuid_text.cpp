/*
 * Writes UUIDs as upper-case text and reads them back, checking length and characters before Qt's
 * more lenient parser sees the text.
 */
#include "kit/json/uuid_text.h"

namespace corvask::UuidText {

QString format(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(QStringView text) {
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // The four hyphen places take a hyphen alone, the other 32 a hex digit.
        if (hyphenPlace ? c != '-' : !hex) return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace corvask::UuidText
