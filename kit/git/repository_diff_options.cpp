/*
 * Pins down the form of diff output, so that user settings such as colours, prefixes or an
 * external diff tool can't change it.
 */
#include "kit/git/repository.h"

namespace corvask {

const QStringList& Repository::diffOptions() {
    static const QStringList options{QStringLiteral("--no-color"),
                                     QStringLiteral("--no-ext-diff"),
                                     QStringLiteral("-M"),
                                     QStringLiteral("--src-prefix=a/"),
                                     QStringLiteral("--dst-prefix=b/"),
                                     QStringLiteral("--no-relative"),
                                     QStringLiteral("--submodule=short")};
    return options;
}

QStringList Repository::diffArguments() const {
    // This is a copy, so the whitespace option never gets into the shared static list.
    QStringList arguments = diffOptions();
    if (ignoresWhitespace) arguments << QStringLiteral("--ignore-all-space");
    return arguments;
}

} // namespace corvask
