/*
 * Turns a small part of Markdown (code spans, links, autolinks and emphasis) into a flat list of
 * styled runs, and those into HTML. parse() first refuses text with null characters or broken
 * surrogate pairs, then a Parser walks the rest from left to right. It calls itself for the inside
 * of links and emphasis with an adjusted Style, and all levels append to one list, so the runs
 * come out in reading order. Positions are indexes into the whole text, with the end of a range
 * excluded. When parsing gives nothing, html() shows the escaped source.
 */
#include "kit/review/inline_markdown.h"

namespace corvask::InlineMarkdown {

namespace {

// Deeper nesting than this is no note anyone writes; it is read as plain text.
constexpr int maxDepth = 16;

// What holds at one nesting level. Inner levels get a changed copy, so the outer style is intact
// when they return. An empty link means no link.
struct Style {
    bool strong = false;
    bool emphasis = false;
    QString link;
};

bool isPunctuation(QChar c) {
    return c.unicode() < 128 && c.isPunct();
}

// The characters a backslash can escape. QChar::isPunct() would not do, as it leaves out symbols
// such as "+", "<" and the backtick.
bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '!' && u <= '/') || (u >= ':' && u <= '@') || (u >= '[' && u <= '`') ||
           (u >= '{' && u <= '~');
}

// Good for one text: runs and failed build up over the whole recursion, and the text is held by
// reference, so it must outlive the parser.
class Parser {
  public:
    explicit Parser(const QString& text) : s(text) {}

    bool failed = false;
    QList<Run> runs;

    void parse(qsizetype from, qsizetype to, const Style& style, int depth) {
        // The flag stops the loops of all outer levels as well, and the caller then discards the
        // runs gathered so far.
        if (depth > maxDepth) {
            failed = true;
            return;
        }
        QString pending;
        // Pending plain text must be added before a styled piece, or the runs would be out of
        // order.
        auto flush = [&] {
            if (!pending.isEmpty()) add(pending, style, false);
            pending.clear();
        };
        qsizetype i = from;
        while (i < to && !failed) {
            const QChar c = s[i];
            // "\*" gives a plain "*"; a backslash before a letter, or at the end of the range,
            // stays as typed.
            if (c == u'\\' && i + 1 < to && isAsciiPunctuation(s[i + 1])) {
                pending += s[i + 1];
                i += 2;
                continue;
            }
            if (c == u'`') {
                const qsizetype n = runLength(i, to, u'`');
                if (n >= 3 && startsLine(i)) {
                    // A fenced block is block syntax: it stays as typed, up to its closing fence.
                    const qsizetype end = fenceEnd(i + n, to, n);
                    pending += s.mid(i, end - i);
                    i = end;
                    continue;
                }
                const qsizetype close = findBackticks(i + n, to, n);
                if (close < 0) {
                    // The whole run is passed over, not one backtick: in "``a`" a second try one
                    // character on would wrongly find the span "`a`".
                    pending += s.mid(i, n);
                    i += n;
                    continue;
                }
                flush();
                // For "`` `a` ``" n is 2, so the single backticks inside close nothing, and " `a`
                // " is cut out here.
                QString code = s.mid(i + n, close - i - n);
                // One space on both sides is padding around a code that starts or ends with a backtick.
                if (code.size() >= 2 && code.front() == u' ' && code.back() == u' ' &&
                    code.trimmed().size() > 0)
                    code = code.mid(1, code.size() - 2);
                add(code, style, true);
                i = close + n;
                continue;
            }
            // Links do not nest: inside one, a bracket is plain text.
            if (c == u'[' && style.link.isEmpty()) {
                qsizetype textEnd = 0;
                qsizetype after = 0;
                QString destination;
                if (link(i, to, textEnd, after, destination)) {
                    flush();
                    Style inner = style;
                    inner.link = destination;
                    parse(i + 1, textEnd, inner, depth + 1);
                    i = after;
                    continue;
                }
            }
            if (c == u'<' && style.link.isEmpty()) {
                const qsizetype close = autolink(i, to);
                if (close > 0) {
                    flush();
                    Style inner = style;
                    inner.link = s.mid(i + 1, close - i - 1);
                    // The address is its own text and is not parsed further, so underscores in it
                    // mark nothing.
                    add(inner.link, inner, false);
                    i = close + 1;
                    continue;
                }
            }
            if (c == u'*' || c == u'_') {
                const qsizetype n = runLength(i, to, c);
                // Runs of more than three markers stay plain text, as do those without a matching
                // closer.
                const qsizetype close = n <= 3 && canOpen(i, n, to) ? findCloser(i + n, to, c, n) : -1;
                if (close < 0) {
                    pending += s.mid(i, n);
                    i += n;
                    continue;
                }
                flush();
                Style inner = style;
                // One marker means emphasis, two mean strong and three mean both; a style from an
                // outer level stays on.
                inner.strong = inner.strong || n >= 2;
                inner.emphasis = inner.emphasis || n != 2;
                parse(i + n, close, inner, depth + 1);
                i = close + n;
                continue;
            }
            pending += c;
            ++i;
        }
        flush();
    }

  private:
    const QString& s;

    void add(const QString& text, const Style& style, bool code) {
        if (text.isEmpty()) return;
        Run run{text, style.strong, style.emphasis, code, style.link};
        // Neighbours with the same style become one run: "__a__**b**" gives a single strong "ab".
        if (!runs.isEmpty()) {
            Run& last = runs.back();
            if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code &&
                last.link == run.link) {
                last.text += text;
                return;
            }
        }
        runs.append(run);
    }

    // Past the line of the fence of at least n backticks that closes a block opened before from,
    // or the end when none does.
    qsizetype fenceEnd(qsizetype from, qsizetype to, qsizetype n) const {
        // The search starts at the first line feed after the opening fence, so the rest of that
        // opening line cannot close the block.
        for (qsizetype line = s.indexOf(u'\n', from); line >= 0 && line < to;
             line = s.indexOf(u'\n', line + 1)) {
            qsizetype j = line + 1;
            // Allows up to three spaces of indent; a fourth leaves j on a space, and the line does
            // not count as a fence.
            while (j < to && s[j] == u' ' && j - line <= 3)
                ++j;
            if (j < to && runLength(j, to, u'`') >= n) {
                const qsizetype close = s.indexOf(u'\n', j);
                return close < 0 || close >= to ? to : close + 1;
            }
        }
        return to;
    }

    // Looks back over at most three spaces. It reads the whole text, not just the range being
    // parsed, so the start of a nested range is not mistaken for the start of a line.
    bool startsLine(qsizetype at) const {
        qsizetype j = at;
        while (j > 0 && s[j - 1] == u' ' && at - j < 3)
            --j;
        return j == 0 || s[j - 1] == u'\n';
    }

    qsizetype runLength(qsizetype at, qsizetype to, QChar c) const {
        qsizetype end = at;
        while (end < to && s[end] == c)
            ++end;
        return end - at;
    }

    // The start of the next run of exactly n backticks; -1 when there is none.
    qsizetype findBackticks(qsizetype from, qsizetype to, qsizetype n) const {
        for (qsizetype j = from; j < to;) {
            if (s[j] != u'`') {
                ++j;
                continue;
            }
            const qsizetype length = runLength(j, to, u'`');
            if (length == n) return j;
            // Jumps the whole run, so that its tail is not taken for a shorter one.
            j += length;
        }
        return -1;
    }

    // Past a code span starting at a backtick run, or just past the run when it closes nowhere.
    qsizetype skipCode(qsizetype at, qsizetype to) const {
        const qsizetype n = runLength(at, to, u'`');
        const qsizetype close = findBackticks(at + n, to, n);
        return close < 0 ? at + n : close + n;
    }

    // A link "[text](destination)" at the bracket: the end of its text and the index after it.
    bool link(qsizetype at, qsizetype to, qsizetype& textEnd, qsizetype& after, QString& destination) const {
        // Counts brackets to find the matching one: in "[a [b]](u)" the depth goes 1, 2, 1, 0, so
        // the text ends at 6, the destination is "u" and after is 10. Brackets that are escaped or
        // within code do not count.
        int depth = 0;
        qsizetype j = at;
        for (; j < to; ++j) {
            const QChar c = s[j];
            if (c == u'\\') {
                ++j;
                continue;
            }
            if (c == u'`') {
                // The loop's own increment makes up for the 1 taken off.
                j = skipCode(j, to) - 1;
                continue;
            }
            if (c == u'[') ++depth;
            if (c == u']' && --depth == 0) break;
        }
        // j can also lie past the end here, after a backslash in last place. textEnd is written
        // even if the link is refused later; the other two results only on success.
        if (j >= to || j + 1 >= to || s[j + 1] != u'(') return false;
        textEnd = j;
        qsizetype k = j + 2;
        QString target;
        // The angle form can hold spaces and unbalanced parentheses, but no line feed or further
        // "<".
        if (k < to && s[k] == u'<') {
            const qsizetype close = s.indexOf(u'>', k);
            if (close < 0 || close >= to) return false;
            target = s.mid(k + 1, close - k - 1);
            if (target.contains(u'\n') || target.contains(u'<')) return false;
            k = close + 1;
        } else {
            int parens = 0;
            for (; k < to; ++k) {
                const QChar c = s[k];
                if (c.isSpace() || c.category() == QChar::Other_Control) break;
                if (c == u'(') ++parens;
                // Ends at the first ")" without a partner: "a(b)c)" gives "a(b)c".
                if (c == u')' && parens-- == 0) break;
                target += c;
            }
        }
        // White space before the ")" makes this no link, so a title after the destination is not
        // accepted.
        if (k >= to || s[k] != u')' || target.isEmpty() || textEnd == at + 1) return false;
        destination = target;
        after = k + 1;
        return true;
    }

    // The closing ">" of an autolink "<scheme:...>" at the angle bracket; -1 when it is none.
    qsizetype autolink(qsizetype at, qsizetype to) const {
        qsizetype j = at + 1;
        while (j < to && (s[j].isLetterOrNumber() || s[j] == u'+' || s[j] == u'.' || s[j] == u'-') &&
               s[j].unicode() < 128)
            ++j;
        const qsizetype scheme = j - at - 1;
        // The length test comes first and ensures there is a character at at + 1. "<ab:c>" has a
        // scheme of 2 and closes at 5; a one-letter scheme is refused.
        if (scheme < 2 || scheme > 32 || !s[at + 1].isLetter() || j >= to || s[j] != u':') return -1;
        for (++j; j < to; ++j) {
            const QChar c = s[j];
            if (c == u'>') return j;
            if (c.isSpace() || c == u'<' || c.category() == QChar::Other_Control) return -1;
        }
        return -1;
    }

    bool canOpen(qsizetype at, qsizetype n, qsizetype to) const {
        // A marker at the end of the range or before a space opens nothing, so "2 * 3" stays
        // plain.
        if (at + n >= to || s[at + n].isSpace()) return false;
        // Inside a word an underscore is a letter (snake_case), not a marker.
        return s[at] != u'_' || at == 0 || !s[at - 1].isLetterOrNumber();
    }

    // The start of the run of n markers that closes an emphasis opened before from; -1 for none.
    qsizetype findCloser(qsizetype from, qsizetype to, QChar marker, qsizetype n) const {
        for (qsizetype j = from; j < to;) {
            const QChar c = s[j];
            if (c == u'\\') {
                j += 2;
                continue;
            }
            if (c == u'`') {
                j = skipCode(j, to);
                continue;
            }
            if (c != marker) {
                ++j;
                continue;
            }
            const qsizetype length = runLength(j, to, marker);
            const bool afterText = j > from && !s[j - 1].isSpace();
            const bool wordEnds = marker != u'_' || j + length >= to || !s[j + length].isLetterOrNumber() ||
                                  isPunctuation(s[j + length]);
            // The lengths must be equal: in "*a **b** c*" the double runs are passed over and the
            // closer is at 10. A closing underscore must also not run into a letter or number.
            if (length == n && afterText && wordEnds) return j;
            j += length;
        }
        return -1;
    }
};

// Checks that each high surrogate is followed by a low one, and steps over the pair.
bool readable(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isNull()) return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<QList<Run>> parse(const QString& text) {
    if (!readable(text)) return std::nullopt;
    Parser parser(text);
    parser.parse(0, text.size(), {}, 0);
    if (parser.failed) return std::nullopt;
    return parser.runs;
}

QString plainText(const QList<Run>& runs) {
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

// The pre-wrap style keeps the line feeds and repeated spaces that HTML would otherwise fold.
QString html(const QString& text, const QString& linkColor) {
    const std::optional<QList<Run>> runs = parse(text);
    QString out = QStringLiteral("<div style=\"white-space:pre-wrap\">");
    if (!runs) {
        out += text.toHtmlEscaped();
    } else {
        for (const Run& run : *runs) {
            // Escaping must come before the tags are put on, or they would show as text. The tags
            // then go from the inside out, code first and the link last, so that it encloses the
            // others.
            QString piece = run.text.toHtmlEscaped();
            if (run.code) piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
            if (run.emphasis) piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
            if (run.strong) piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
            if (!run.link.isEmpty())
                piece = QStringLiteral("<a href=\"") + run.link.toHtmlEscaped() + QStringLiteral("\"") +
                        (linkColor.isEmpty() ? QString()
                                             : QStringLiteral(" style=\"color:") + linkColor.toHtmlEscaped() +
                                                   QStringLiteral("\"")) +
                        QStringLiteral(">") + piece + QStringLiteral("</a>");
            out += piece;
        }
    }
    return out + QStringLiteral("</div>");
}

} // namespace corvask::InlineMarkdown
