/*
 * Turns one diff line into coloured text and paints it. The raw text first becomes display text,
 * and from there on colours, matches, selection and cursor offsets are UTF-16 positions in that
 * display text, not in the file's line. Syntax tokens and word changes come as character positions
 * and are converted on the way. Painting and finding the offset under a point lay the text out in
 * the same way, so a click lands on the character that was drawn there.
 */
#include "app/views/commit/commit_line_text.h"

#include "app/views/common/line_text.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "kit/git/diff_syntax.h"
#include "kit/git/inline_change.h"
#include "kit/syntax/grapheme_clusters.h"
#include "kit/syntax/syntax_language.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace corvask::CommitLineText {

namespace {

constexpr int tabWidth = 4;
constexpr qreal markWidth = 10;
constexpr qreal markTrailing = 6;

// Character offsets to UTF-16 offsets of one text; plain ASCII needs no table.
class Offsets {
  public:
    // The table is filled just for text that is not plain ASCII; an empty table means that
    // characters and UTF-16 units coincide. In "e" with a combining accent followed by "x",
    // character 1 lies at UTF-16 offset 2.
    explicit Offsets(const QString& text) : length(int(text.size())) {
        if (!GraphemeClusters::isAscii(text)) starts = GraphemeClusters::boundaries(text);
    }
    // Positions out of range are clamped, not rejected: in "abc", 5 gives 3 and -1 gives 0.
    int at(int character) const {
        if (starts.empty()) return std::clamp(character, 0, length);
        return starts[size_t(std::clamp(character, 0, int(starts.size()) - 1))];
    }

  private:
    int length;
    std::vector<int> starts;
};

QTextLayout::FormatRange foreground(int start, int end, const QColor& color) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = end - start;
    range.format.setForeground(color);
    return range;
}

QTextLayout::FormatRange background(int start, int end, const QColor& color) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = end - start;
    range.format.setBackground(color);
    return range;
}

// Lays the text out as one line that never wraps.
QTextLine oneLine(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that no line is cut short. The returned line refers to the layout's own data, so
    // the layout must outlive it.
    line.setLineWidth(1e6);
    layout.endLayout();
    return line;
}

} // namespace

QString displayText(const QString& text) {
    // A single space gives an empty line something to lay out and to mark as selected.
    if (text.isEmpty()) return QStringLiteral(" ");
    if (!text.contains(u'\t')) return text;
    // Each tab becomes four spaces wherever it stands, with no tab stops: "a\tb" becomes six
    // characters, with "b" at offset 5.
    QString display = text;
    return display.replace(u'\t', QString(tabWidth, u' '));
}

QList<std::pair<int, int>> matches(const QString& text, const QString& query) {
    QList<std::pair<int, int>> found;
    // An empty query would match everywhere without moving the search on, and the loop below would
    // not end.
    if (query.isEmpty()) return found;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0) break;
        found.append({int(at), int(at + query.size())});
        // Goes on after the match, so matches do not overlap: "aa" in "aaaa" gives 0 to 2 and 2 to
        // 4, not 1 to 3.
        from = at + query.size();
    }
    return found;
}

Styled styledText(const Line& line, const QString& diffQuery, bool dark) {
    Styled styled{displayText(line.line->text), {}};
    const Offsets offsets(styled.text);

    // Ready tokens were made for the raw text and have to be moved to where their characters stand
    // once tabs are widened. The language's own scanner runs on the display text, so its tokens
    // need no such step.
    LineTokens tokens;
    if (line.tokens)
        tokens = DiffSyntax::expandingTabs(*line.tokens, line.line->text, tabWidth);
    else if (line.language)
        tokens = line.language->tokens(styled.text);
    for (const SyntaxToken& token : tokens) {
        const int start = offsets.at(token.range.lowerBound);
        const int end = offsets.at(token.range.upperBound);
        if (end > start)
            styled.formats.append(foreground(start, end, Tokens::color(LineText::color(token.kind), dark)));
    }

    // Matches replace the word changes instead of joining them: with one match in the line the
    // function returns here, and a line without a match still shows its changed words.
    const QList<std::pair<int, int>> found = matches(styled.text, diffQuery);
    if (!found.isEmpty()) {
        const QColor fill = Tokens::color(Color::findMatchFill, dark);
        for (const auto& [start, end] : found)
            styled.formats.append(background(start, end, fill));
        return styled;
    }

    if (line.counterpart && line.line->kind != DiffLine::Kind::context) {
        // The counterpart goes through the same tab expansion, or a tab on one side would count as
        // a change against the spaces on the other.
        const QString other = displayText(*line.counterpart);
        const QColor fill = Tokens::color(
            line.line->kind == DiffLine::Kind::added ? Color::addedWordFill : Color::removedWordFill, dark);
        for (const InlineChange::Range& range : InlineChange::ranges(styled.text, other)) {
            const int start = offsets.at(range.lowerBound);
            const int end = offsets.at(range.upperBound);
            if (end > start) styled.formats.append(background(start, end, fill));
        }
    }
    return styled;
}

qreal height() {
    // Measured on the first call and kept from then on. A font height of 16.3 gives 17 + 2 = 19
    // pixels.
    static const qreal lineHeight = std::ceil(QFontMetricsF(Font::code()).height()) + 2 * inset;
    return lineHeight;
}

// Takes display text, and an x with the sideways scroll already added back. The result is the
// nearest gap between characters, so a point on the right half of a letter gives the offset after
// it.
int offsetAt(const QString& text, qreal x) {
    QTextLayout layout(text, Font::code());
    return oneLine(layout).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

QString noNewlineHelp() {
    return QStringLiteral("No newline at end of file");
}

QRectF paint(QPainter* painter, const QRectF& rect, const Line& line, const QString& diffQuery, bool dark,
             qreal scroll, std::pair<int, int> selected) {
    const QFont font = Font::code();
    const DiffLine& diffLine = *line.line;
    painter->setFont(font);

    QString sign = QStringLiteral(" ");
    Color signColor = Color::inkTertiary;
    if (diffLine.kind == DiffLine::Kind::added) {
        sign = QStringLiteral("+");
        signColor = Color::positive;
    } else if (diffLine.kind == DiffLine::Kind::removed) {
        sign = QStringLiteral("\u2212");
        signColor = Color::negative;
    }
    const QRectF marker(rect.left(), rect.top() + inset, markerWidth, rect.height() - 2 * inset);
    painter->setPen(Tokens::color(signColor, dark));
    painter->drawText(marker, Qt::AlignHCenter | Qt::AlignTop, sign);

    Styled styled = styledText(line, diffQuery, dark);
    // Appended last so that the selection's fill wins where it overlaps a match or a changed word.
    // The default range {0, 0} adds nothing.
    if (selected.second > selected.first)
        styled.formats.append(
            background(selected.first, selected.second, Tokens::color(Color::selectionFill, dark)));
    QTextLayout layout(styled.text, font);
    layout.setCacheEnabled(false);
    layout.setFormats(styled.formats);
    const QTextLine textLine = oneLine(layout);

    const QRectF textArea(marker.right(), rect.top(), rect.right() - marker.right(), rect.height());
    painter->save();
    // Keeps text scrolled to the left from running over the sign and the line numbers. With the
    // marker ending at 106 and a scroll of 30, the text starts at 76 and its first 30 pixels are
    // cut off.
    painter->setClipRect(textArea, Qt::IntersectClip);
    painter->setPen(Tokens::color(Color::ink, dark));
    const QPointF origin(textArea.left() - scroll, rect.top() + inset);
    layout.draw(painter, origin);
    QRectF mark;
    if (diffLine.noNewlineAtEnd) {
        const qreal x = origin.x() + textLine.naturalTextWidth() + 4;
        mark = QRectF(x, rect.top() + inset, markWidth, rect.height() - 2 * inset);
        Symbols::paint(painter, mark, QStringLiteral("return"), Tokens::color(Color::negative, dark));
        // Widened after painting: the symbol is drawn 10 pixels wide, the caller gets 16. The
        // rectangle moves with the scrolled text and is not cut to the text area.
        mark.setWidth(markWidth + markTrailing);
    }
    painter->restore();
    return mark;
}

} // namespace corvask::CommitLineText
