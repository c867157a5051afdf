/*
 * Prepares one hunk of a file's diff for painting and draws its header and its lines. The
 * constructor pairs the hunk's lines and looks up the language by path once; each painted line
 * then reads both and hands the text itself to CommitLineText. Header drawing and the measures are
 * static and need no prepared hunk.
 */
#include "app/views/commit/commit_hunk_view.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"
#include "app/views/commit/commit_line_text.h"
#include "kit/git/inline_change.h"
#include "kit/syntax/syntax_language.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace corvask {

namespace {

constexpr qreal headerHorizontal = 14;
constexpr qreal headerVertical = 4;

} // namespace

// Keeps a pointer into the file's hunks, not a copy, so that list must outlive this object and
// stay unmodified. The pairs are computed through m_hunk, which therefore has to stay declared
// before m_pairs.
CommitHunkView::CommitHunkView(const FileDiff& file, int hunk)
    : m_hunk(&file.hunks.at(hunk)), m_pairs(InlineChange::pairs(*m_hunk)),
      m_language(SyntaxLanguage::forPath(file.newPath)) {}

std::optional<QString> CommitHunkView::counterpart(int index) const {
    const auto partner = m_pairs.constFind(index);
    if (partner == m_pairs.cend()) return std::nullopt;
    return m_hunk->lines.at(*partner).text;
}

// Two number cells and the sign cell: 2 * 44 + 18 = 106 pixels from the row's left edge, before
// any sideways scroll.
qreal CommitHunkView::textLeft() {
    return 2 * numberWidth + CommitLineText::markerWidth;
}

qreal CommitHunkView::headerHeight() {
    return 2 * headerVertical + std::ceil(QFontMetricsF(Font::codeSmall()).height());
}

void CommitHunkView::paintHeader(QPainter* painter, const QRectF& row, const DiffHunk& hunk, bool dark) {
    painter->fillRect(row, Tokens::color(Color::well, dark));
    painter->setFont(Font::codeSmall());
    painter->setPen(Tokens::color(Color::inkTertiary, dark));
    const QRectF text = row.adjusted(headerHorizontal, headerVertical, -headerHorizontal, -headerVertical);
    painter->drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(Font::codeSmall()).elidedText(hunk.header(), Qt::ElideRight, text.width()));
}

QRectF CommitHunkView::paintLine(QPainter* painter, const QRectF& row, int index,
                                 const std::optional<LineTokens>& tokens, const QString& diffQuery, bool dark,
                                 qreal scroll, std::pair<int, int> selected) const {
    const DiffLine& line = m_hunk->lines.at(index);
    if (line.kind == DiffLine::Kind::added)
        painter->fillRect(row, Tokens::color(Color::addedLineFill, dark));
    else if (line.kind == DiffLine::Kind::removed)
        painter->fillRect(row, Tokens::color(Color::removedLineFill, dark));

    painter->setFont(Font::codeSmall());
    painter->setPen(Tokens::color(Color::inkTertiary, dark));
    // A side without a number, such as the old side of an added line, leaves its cell blank. The
    // text is held right and ends 6 pixels before the cell's edge: the new number's cell spans 44
    // to 88, its digits end at 82.
    const auto number = [&](const std::optional<int>& value, qreal left) {
        if (!value) return;
        painter->drawText(QRectF(left, row.top() + 2, numberWidth - numberTrailing, row.height() - 2),
                          Qt::AlignRight | Qt::AlignTop, QString::number(*value));
    };
    number(line.oldNumber, row.left());
    number(line.newNumber, row.left() + numberWidth);

    // Starts at the sign cell, 88 pixels in, not at textLeft(): CommitLineText takes its own
    // marker width off this rectangle.
    const QRectF text(row.left() + 2 * numberWidth, row.top(), row.width() - 2 * numberWidth, row.height());
    return CommitLineText::paint(painter, text, {&line, counterpart(index), m_language, tokens}, diffQuery,
                                 dark, scroll, selected);
}

} // namespace corvask
