/*
 * Stores a line reference as JSON, reads it back only from two whole numbers, and hashes both
 * fields so that references can be members of a LineSelection.
 */
#include "kit/git/line_ref.h"

namespace corvask {

QJsonObject LineRef::toJson() const {
    return QJsonObject{{QStringLiteral("hunk"), hunk}, {QStringLiteral("line"), line}};
}

std::optional<LineRef> LineRef::fromJson(const QJsonObject& object) {
    const QJsonValue hunk = object.value(QStringLiteral("hunk"));
    const QJsonValue line = object.value(QStringLiteral("line"));
    if (!hunk.isDouble() || !line.isDouble()) return std::nullopt;
    const double h = hunk.toDouble();
    const double l = line.toDouble();
    // The round trip through int refuses fractions: 1.5 becomes 1, which differs.
    if (h != double(int(h)) || l != double(int(l))) return std::nullopt;
    return LineRef{int(h), int(l)};
}

size_t qHash(const LineRef& ref, size_t seed) {
    return qHashMulti(seed, ref.hunk, ref.line);
}

} // namespace corvask
