#pragma once

#include <QByteArray>

namespace corvask {

// libplist builds a binary property list by following every object reference anew, recursively. A small
// file whose objects share their children describes an exponentially large tree, and a long chain of
// references nests deep enough to exhaust the stack. This looks at the object graph first, without
// building anything.
namespace BinaryPlistShape {

// True when `bytes` is no binary property list at all (the check is for binary lists only), or when its
// tree from the top object nests at most `maximumDepth` levels below the top, has no reference loop,
// and expands to at most `maximumNodes` values. A binary list whose tables cannot be read gives false.
bool isBounded(const QByteArray& bytes, int maximumDepth, quint64 maximumNodes);

} // namespace BinaryPlistShape

} // namespace corvask
