#pragma once

#include "app/model/diff_part.h"

#include <QHashFunctions>
#include <QString>

namespace corvask {

// One part of one file: the key of line selections, their marks and syntax.
struct PartKey {
    QString path;
    DiffPart part = DiffPart::unstaged;

    friend bool operator==(const PartKey&, const PartKey&) = default;
};

inline size_t qHash(const PartKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.path, quint8(key.part));
}

} // namespace corvask
