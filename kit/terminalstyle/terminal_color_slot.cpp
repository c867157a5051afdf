#include "kit/terminalstyle/terminal_color_slot.h"

#include "kit/error.h"

#include <QJsonValue>
#include <cmath>
#include <optional>

namespace corvask {

namespace {

struct KindName {
    TerminalColorSlot::Kind kind;
    const char* name;
};

constexpr KindName kindNames[] = {
    {TerminalColorSlot::Kind::background, "background"},
    {TerminalColorSlot::Kind::foreground, "foreground"},
    {TerminalColorSlot::Kind::cursor, "cursor"},
    {TerminalColorSlot::Kind::selection, "selection"},
    {TerminalColorSlot::Kind::ansi, "ansi"},
};

} // namespace

QJsonObject TerminalColorSlot::toJson() const {
    QJsonObject payload;
    if (kind == Kind::ansi) payload.insert(QStringLiteral("_0"), index);
    for (const KindName& entry : kindNames)
        if (entry.kind == kind) return QJsonObject{{QString::fromLatin1(entry.name), payload}};
    return {};
}

TerminalColorSlot TerminalColorSlot::fromJson(const QJsonObject& object) {
    std::optional<KindName> found;
    int recognised = 0;
    for (const KindName& entry : kindNames) {
        if (!object.contains(QLatin1String(entry.name))) continue;
        ++recognised;
        found = entry;
    }
    if (recognised != 1) throw PlainError(QStringLiteral("Invalid number of keys found, expected one."));

    const QJsonValue payload = object.value(QLatin1String(found->name));
    if (!payload.isObject())
        throw PlainError(QStringLiteral("Expected an object for \"%1\".").arg(QLatin1String(found->name)));
    if (found->kind != Kind::ansi) return {found->kind, 0};
    const QJsonValue index = payload.toObject().value(QStringLiteral("_0"));
    const double number = index.toDouble();
    if (!index.isDouble() || number != std::floor(number) || std::abs(number) > 2147483647.0)
        throw PlainError(QStringLiteral("Expected an integer for \"_0\"."));
    return ansi(int(number));
}

} // namespace corvask
