#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace corvask {

// One decoration of a commit in the log.
struct CommitRef {
    enum class Kind { head, detachedHead, branch, remote, tag };

    Kind kind = Kind::branch;
    QString name; // short name: "main", "HEAD", "origin/main", "v1.0"

    // Reads a log record's %D text, written with full ref names. Decorations of any other
    // form (notes, bisect refs, a remote's HEAD pointer) are left out; the rest keep their order.
    static QList<CommitRef> parseDecorations(QStringView text);

    friend bool operator==(const CommitRef&, const CommitRef&) = default;
};

inline size_t qHash(const CommitRef& ref, size_t seed = 0) {
    return qHashMulti(seed, int(ref.kind), ref.name);
}

} // namespace corvask

Q_DECLARE_TYPEINFO(corvask::CommitRef, Q_RELOCATABLE_TYPE);
