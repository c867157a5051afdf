/*
 * Copies environ into a sorted map, splitting each entry at its first equals sign (A=b=c gives A
 * the value b=c) and skipping entries that have none.
 */
#include "kit/process/environment.h"

#include <unistd.h>

extern char** environ;

namespace corvask::ProcessEnvironment {

Environment current() {
    Environment result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        const qsizetype equals = text.indexOf('=');
        if (equals < 0) continue;
        result.insert(QString::fromUtf8(text.left(equals)), QString::fromUtf8(text.mid(equals + 1)));
    }
    return result;
}

} // namespace corvask::ProcessEnvironment
