#include "kit/history/ignore_patterns.h"

namespace corvask {

namespace {

// The name as a pattern that matches it literally: "\ * ? [" and a leading "!" or "#" are escaped,
// and so are trailing blanks, which git would drop.
QString literalIgnorePattern(const QString& name) {
    QString pattern;
    pattern.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    if (pattern.startsWith(QLatin1Char('!')) || pattern.startsWith(QLatin1Char('#')))
        pattern.prepend(QLatin1Char('\\'));
    qsizetype blanks = 0;
    while (blanks < pattern.size() && pattern.at(pattern.size() - 1 - blanks) == QLatin1Char(' '))
        ++blanks;
    if (blanks > 0) {
        pattern.chop(blanks);
        pattern += QStringLiteral("\\ ").repeated(blanks);
    }
    return pattern;
}

} // namespace

QStringList ignorePatterns(const QString& path) {
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) return {};
    QStringList patterns{QLatin1Char('/') + literalIgnorePattern(path)};

    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = path.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    // A name such as ".env" is all extension: only that file is meant.
    if (!extension.isEmpty() && dot > 0) patterns << QStringLiteral("*.") + literalIgnorePattern(extension);

    if (slash > 0) patterns << QLatin1Char('/') + literalIgnorePattern(path.left(slash)) + QLatin1Char('/');
    return patterns;
}

} // namespace corvask
