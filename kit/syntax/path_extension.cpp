/*
 * Cuts names and extensions out of paths as views, which stay valid only while the caller's text
 * does.
 */
#include "kit/syntax/path_extension.h"

namespace corvask {

QStringView lastPathComponent(QStringView path) {
    // "a/b//" gives "b", and "/" gives an empty name.
    while (path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QStringView pathExtension(QStringView path) {
    const QStringView name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QStringView();
}

} // namespace corvask
