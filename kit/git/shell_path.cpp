/*
 * Escapes text for a shell, either with backslashes, switching to $'…' when a control character
 * other than tab occurs, or in single quotes.
 */
#include "kit/git/shell_path.h"

namespace corvask::ShellPath {

namespace {

bool isControl(char16_t c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f);
}

QString ansiCQuoted(const QString& text) {
    QString out = QStringLiteral("$'");
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\t')
            out += QLatin1String("\\t");
        else if (c == '\r')
            out += QLatin1String("\\r");
        else if (c == '\\' || c == '\'')
            out += QLatin1Char('\\') + ch;
        else if (isControl(c))
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out + QLatin1Char('\'');
}

} // namespace

QString quoted(const QString& text) {
    static const QString escaped = QStringLiteral(" \t\\'\"`$&*()[]{}<>|;?!#~^");
    // Tab is exempt because the escaped set gives it a backslash.
    for (const QChar ch : text)
        if (isControl(ch.unicode()) && ch != QLatin1Char('\t')) return ansiCQuoted(text);
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        if (escaped.contains(ch)) out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

QString singleQuoted(const QString& text) {
    QString result = text;
    // Nothing can be escaped inside single quotes, so each one closes the quoting, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    result.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

} // namespace corvask::ShellPath
