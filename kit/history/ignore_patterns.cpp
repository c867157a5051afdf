#include "kit/history/ignore_patterns.h"

namespace corvask {

namespace {

// A path, or a folder or extension of one, as pattern text that matches it literally.
QString escaped(const QString& name) {
    QString text;
    text.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            text += QLatin1Char('\\');
        text += c;
    }
    return text;
}

// git drops blanks at the end of a pattern unless they are escaped. (A pattern that starts with "/"
// or "*." never reads as a comment or a negation, so a leading "#" or "!" needs nothing.)
QString withTrailingBlanksKept(QString pattern) {
    qsizetype blanks = 0;
    while (blanks < pattern.size() && pattern.at(pattern.size() - 1 - blanks) == QLatin1Char(' '))
        ++blanks;
    pattern.chop(blanks);
    return pattern + QStringLiteral("\\ ").repeated(blanks);
}

} // namespace

QStringList ignorePatterns(const QString& path) {
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) return {};
    QStringList patterns{withTrailingBlanksKept(QLatin1Char('/') + escaped(path))};

    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = path.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    // A name such as ".env" is all extension: only that file is meant.
    if (!extension.isEmpty() && dot > 0)
        patterns << withTrailingBlanksKept(QStringLiteral("*.") + escaped(extension));

    if (slash > 0) patterns << QLatin1Char('/') + escaped(path.left(slash)) + QLatin1Char('/');
    return patterns;
}

} // namespace corvask
