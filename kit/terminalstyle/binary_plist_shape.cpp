#include "kit/terminalstyle/binary_plist_shape.h"

#include <QHash>
#include <optional>

namespace corvask {

namespace {

constexpr qsizetype trailerSize = 32;

// The object table of a binary list and a walk over it that counts each object's subtree once.
class Graph {
  public:
    Graph(const QByteArray& bytes, int maximumDepth, quint64 maximumNodes)
        : bytes(bytes), maximumDepth(maximumDepth), maximumNodes(maximumNodes) {}

    bool isBounded() {
        const qsizetype trailer = bytes.size() - trailerSize;
        if (trailer < 8) return false;
        offsetSize = int(quint8(bytes[trailer + 6]));
        referenceSize = int(quint8(bytes[trailer + 7]));
        if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8) return false;
        objectCount = *unsignedAt(trailer + 8, 8);
        const quint64 top = *unsignedAt(trailer + 16, 8);
        tableStart = *unsignedAt(trailer + 24, 8);
        if (tableStart > quint64(trailer) ||
            objectCount > (quint64(trailer) - tableStart) / quint64(offsetSize))
            return false;
        return visit(top, 0).has_value();
    }

  private:
    struct Shape {
        quint64 nodes;
        int height; // levels below the object
    };

    // A big-endian number of `size` bytes at `at`, or absent past the end.
    std::optional<quint64> unsignedAt(quint64 at, int size) const {
        if (at > quint64(bytes.size()) || quint64(bytes.size()) - at < quint64(size)) return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | quint8(bytes[qsizetype(at) + i]);
        return value;
    }

    // The subtree of `object` placed `depth` levels below the top; absent when it breaks a limit.
    std::optional<Shape> visit(quint64 object, int depth) {
        if (depth > maximumDepth || object >= objectCount) return std::nullopt;
        const auto known = shapes.constFind(object);
        if (known != shapes.constEnd()) {
            if (!known->has_value()) return std::nullopt; // a loop back to an object being visited
            if (depth + (*known)->height > maximumDepth) return std::nullopt;
            return *known;
        }
        const auto offset = unsignedAt(tableStart + object * quint64(offsetSize), offsetSize);
        const auto marker = offset ? unsignedAt(*offset, 1) : std::nullopt;
        if (!marker) return std::nullopt;
        const int type = int(*marker >> 4);
        if (type != 0xa && type != 0xc && type != 0xd)
            return Shape{1, 0}; // arrays, sets and dictionaries refer
        quint64 count = *marker & 0xf;
        quint64 references = *offset + 1;
        if (count == 0xf) {
            // The count follows as an integer object: marker 0x1n, then 2^n bytes.
            const auto countMarker = unsignedAt(references, 1);
            if (!countMarker || (*countMarker >> 4) != 0x1 || (*countMarker & 0xf) > 3) return std::nullopt;
            const int size = 1 << (*countMarker & 0xf);
            const auto value = unsignedAt(references + 1, size);
            if (!value) return std::nullopt;
            count = *value;
            references += 1 + quint64(size);
        }
        if (type == 0xd) {
            if (count > quint64(bytes.size())) return std::nullopt;
            count *= 2; // the keys' references, then the values'
        }
        if (count > quint64(bytes.size()) / quint64(referenceSize)) return std::nullopt;

        shapes.insert(object, std::nullopt);
        Shape shape{1, 0};
        for (quint64 i = 0; i < count; ++i) {
            const auto child = unsignedAt(references + i * quint64(referenceSize), referenceSize);
            const auto childShape = child ? visit(*child, depth + 1) : std::nullopt;
            if (!childShape) return std::nullopt;
            shape.nodes += childShape->nodes;
            if (shape.nodes > maximumNodes) return std::nullopt;
            shape.height = std::max(shape.height, childShape->height + 1);
        }
        shapes.insert(object, shape);
        return shape;
    }

    const QByteArray& bytes;
    const int maximumDepth;
    const quint64 maximumNodes;
    int offsetSize = 0;
    int referenceSize = 0;
    quint64 objectCount = 0;
    quint64 tableStart = 0;
    QHash<quint64, std::optional<Shape>> shapes; // absent while the object is being visited
};

} // namespace

bool BinaryPlistShape::isBounded(const QByteArray& bytes, int maximumDepth, quint64 maximumNodes) {
    if (!bytes.startsWith("bplist00")) return true;
    return Graph(bytes, maximumDepth, maximumNodes).isBounded();
}

} // namespace corvask
