#pragma once

#include <QString>
#include <cstddef>
#include <optional>

namespace corvask {

// One case of an enum and the name it is stored or shown under.
template <typename Enum> struct EnumName {
    Enum value;
    QStringView name;
};

// Lookups both ways through one table of names per enum, so no enum spells its names twice.
namespace EnumNames {

// Empty for a value the table lacks.
template <typename Enum, std::size_t N> QString name(const EnumName<Enum> (&table)[N], Enum value) {
    for (const EnumName<Enum>& entry : table)
        if (entry.value == value) return entry.name.toString();
    return {};
}

// Only the exact name, case included; absent for any other text.
template <typename Enum, std::size_t N>
std::optional<Enum> value(const EnumName<Enum> (&table)[N], QStringView name) {
    for (const EnumName<Enum>& entry : table)
        if (entry.name == name) return entry.value;
    return std::nullopt;
}

} // namespace EnumNames

} // namespace corvask
