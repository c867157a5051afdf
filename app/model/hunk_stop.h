#pragma once

#include "app/model/diff_part.h"

#include <QHashFunctions>
#include <QString>

namespace corvask {

// One hunk of one part, for keyboard focus and scrolling.
struct HunkStop {
    QString path;
    DiffPart part = DiffPart::unstaged;
    int index = 0; // the hunk's position in the part's hunks

    // path#part#index, the path as it is ("a#b#review#0"): the diff view's scroll anchor and the
    // hunk's identity there.
    QString anchor() const;

    friend bool operator==(const HunkStop&, const HunkStop&) = default;
};

inline size_t qHash(const HunkStop& stop, size_t seed = 0) {
    return qHashMulti(seed, stop.path, quint8(stop.part), stop.index);
}

} // namespace corvask
