/*
 * Converts property lists to Qt values through libplist. The parser checks size and shape first,
 * lets libplist build its tree, and then copies that tree recursively into variants, so the result
 * does not depend on the tree, which is freed on return. A node that cannot be converted makes the
 * whole result absent. The typed reads at the end serve callers that walk the result, and the
 * conversion itself uses the numeric one to recognise references.
 */
#include "kit/terminalstyle/property_list.h"

#include "kit/terminalstyle/binary_plist_shape.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <plist/plist.h>

namespace corvask {

namespace {

// Deeper nesting than any settings file has is treated as damage rather than followed.
constexpr int maximumDepth = 256;

// A binary list without shared containers has at most one value per reference, and a reference takes at
// least a byte. Writers may still share a dictionary between profiles, so a few times that is allowed: a
// hostile list then costs no more than a few plain lists of its size.
quint64 maximumNodes(const QByteArray& bytes) {
    // The fixed part keeps the limit from being tight for small lists: 1000 bytes allow 4 * 1000 +
    // 65536 = 69536 nodes.
    return 4 * quint64(bytes.size()) + 65536;
}

// Makes a copy, so the caller may free the C string right afterwards.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The root has depth 0. Absent from any level is passed straight up, so callers never get a partly
// converted list.
std::optional<QVariant> convert(plist_t node, int depth) {
    if (!node || depth > maximumDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // libplist keeps signed integers in the same 64 bits.
        return QVariant(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        // libplist hands out an allocated copy here, which has to be freed once the text is in the
        // variant.
        char* value = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING)
            plist_get_string_val(node, &value);
        else
            plist_get_key_val(node, &value);
        QVariant result(text(value ? value : ""));
        free(value);
        return result;
    }
    case PLIST_DATA: {
        char* value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        // The length is passed explicitly because the data may contain zero bytes; the constructor
        // copies them before the buffer is freed.
        QVariant result(QByteArray(value, qsizetype(length)));
        free(value);
        return result;
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Property list dates count from the start of 2001 in UTC, not from 1970: 86400 seconds
        // give 2 January 2001. Fractions are kept to the millisecond.
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        return QVariant(reference.addMSecs(qint64(seconds) * 1000 + microseconds / 1000));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        // A type of its own keeps a reference distinguishable from a plain integer.
        return QVariant::fromValue(PlistUid{value});
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            auto item = convert(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            list.append(std::move(*item));
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            // A null key marks the end of the dictionary. Each key is ours to free, while the
            // value still belongs to the tree and must not be freed here.
            if (!key) break;
            const QString name = text(key);
            free(key);
            auto item = convert(value, depth + 1);
            if (!item) {
                // The iterator is a separate allocation, so this early return has to release it
                // too.
                free(iterator);
                return std::nullopt;
            }
            map.insert(name, std::move(*item));
        }
        free(iterator);
        // {"CF$UID": 5} becomes PlistUid{5}. A second key, a negative number or a value that is
        // not a number leaves an ordinary dictionary.
        const auto reference = map.constFind(QStringLiteral("CF$UID"));
        if (map.size() == 1 && reference != map.constEnd())
            if (const auto number = PropertyList::number(*reference); number && *number >= 0)
                return QVariant::fromValue(PlistUid{quint64(*number)});
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QVariant> PropertyList::parse(const QByteArray& bytes) {
    // The upper limit keeps the cast to 32 bits below from cutting the size.
    if (bytes.isEmpty() || bytes.size() > qsizetype(UINT32_MAX)) return std::nullopt;
    // Has to come before libplist sees the bytes, since the limits are meant to apply before a
    // tree is built.
    if (!BinaryPlistShape::isBounded(bytes, maximumDepth, maximumNodes(bytes))) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    // Failure is detected by the root still being null.
    if (!root) return std::nullopt;
    // Frees the whole tree on every way out, including a failed conversion.
    const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    return convert(root, 0);
}

// The type is tested first because QVariant would also convert booleans and numeric strings to a
// double.
std::optional<double> PropertyList::number(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// Exact type only: toString alone would turn a number into text. The two reads below follow the
// same rule.
std::optional<QString> PropertyList::string(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<QVariantMap> PropertyList::dictionary(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    return value.toMap();
}

std::optional<QVariantList> PropertyList::array(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
    return value.toList();
}

} // namespace corvask
