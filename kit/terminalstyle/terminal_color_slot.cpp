/*
 * Writes a slot as a JSON object with one member named after its kind and reads it back, one name
 * table serving both directions. Only an ANSI slot carries a value, its index under "_0".
 */
#include "kit/terminalstyle/terminal_color_slot.h"

#include "kit/enum_names.h"
#include "kit/error.h"

#include <QJsonValue>
#include <cmath>
#include <optional>

namespace corvask {

namespace {

using KindName = EnumName<TerminalColorSlot::Kind>;

constexpr KindName kindNames[] = {
    {TerminalColorSlot::Kind::background, u"background"},
    {TerminalColorSlot::Kind::foreground, u"foreground"},
    {TerminalColorSlot::Kind::cursor, u"cursor"},
    {TerminalColorSlot::Kind::selection, u"selection"},
    {TerminalColorSlot::Kind::ansi, u"ansi"},
};

} // namespace

QJsonObject TerminalColorSlot::toJson() const {
    QJsonObject payload;
    if (kind == Kind::ansi) payload.insert(QStringLiteral("_0"), index);
    return QJsonObject{{EnumNames::name(kindNames, kind), payload}};
}

TerminalColorSlot TerminalColorSlot::fromJson(const QJsonObject& object) {
    std::optional<KindName> found;
    int recognised = 0;
    // Counts every match instead of stopping at the first, so an object naming two kinds is
    // refused and not read as one of them.
    for (const KindName& entry : kindNames) {
        if (!object.contains(entry.name)) continue;
        ++recognised;
        found = entry;
    }
    if (recognised != 1) throw PlainError(QStringLiteral("Invalid number of keys found, expected one."));

    const QJsonValue payload = object.value(found->name);
    if (!payload.isObject())
        throw PlainError(QStringLiteral("Expected an object for \"%1\".").arg(found->name));
    if (found->value != Kind::ansi) return {found->value, 0};
    const QJsonValue index = payload.toObject().value(QStringLiteral("_0"));
    const double number = index.toDouble();
    if (!index.isDouble() || number != std::floor(number) || std::abs(number) > 2147483647.0)
        throw PlainError(QStringLiteral("Expected an integer for \"_0\"."));
    return ansi(int(number));
}

} // namespace corvask
