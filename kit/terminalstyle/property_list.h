#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVariant>
#include <optional>

namespace corvask {

// A reference between the objects of a keyed archive.
struct PlistUid {
    quint64 value = 0;
    friend bool operator==(const PlistUid&, const PlistUid&) = default;
};

// Binary and XML property lists as Qt values: dictionaries become QVariantMap, arrays QVariantList, and
// strings, integers, reals, booleans, data and dates their Qt types; references become PlistUid (also the
// {"CF$UID": n} form of XML archives).
namespace PropertyList {

// Absent when the bytes are not a property list.
std::optional<QVariant> parse(const QByteArray& bytes);

// An integer or a real as a double; absent for anything else (booleans included).
std::optional<double> number(const QVariant& value);

// Typed reads that give absent for a value of another type.
std::optional<QString> string(const QVariant& value);
std::optional<QVariantMap> dictionary(const QVariant& value);
std::optional<QVariantList> array(const QVariant& value);

} // namespace PropertyList

} // namespace corvask

Q_DECLARE_METATYPE(corvask::PlistUid)
