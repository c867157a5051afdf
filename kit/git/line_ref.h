#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QSet>
#include <optional>

namespace corvask {

// One selected line of a file diff: an index into its hunks, then into that hunk's lines.
struct LineRef {
    int hunk = 0;
    int line = 0;

    // {"hunk": …, "line": …}
    QJsonObject toJson() const;
    static std::optional<LineRef> fromJson(const QJsonObject& object);

    friend bool operator==(const LineRef&, const LineRef&) = default;
};

size_t qHash(const LineRef& ref, size_t seed = 0);

using LineSelection = QSet<LineRef>;

} // namespace corvask
