/*
 * Places and paints one row of the switcher. `layout` turns a row and its rectangle into
 * rectangles and shortened texts, and `paint` draws exactly those, calling `layout` itself on each
 * run. Both take their fonts from `titleFont`, `detailFont` and `statusFont`, so a measured width
 * matches the drawn text; setting a different font in one of them would cut texts or leave gaps.
 * Space is given out from the outside in: symbol on the left, status on the right, then the title,
 * and the detail gets what is left.
 */
#include "app/switcher/switcher_row_view.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace corvask {

namespace {
constexpr qreal padding = 12, spacing = 12, textSpacing = 10, symbolFrame = 20, symbolSize = 14,
                minimumGap = 16, dotSize = 6, dotSpacing = 5, radius = 10;
} // namespace

QFont SwitcherRowView::titleFont() {
    return Font::sized(14);
}

QFont SwitcherRowView::detailFont() {
    return Font::sized(13);
}

QFont SwitcherRowView::statusFont(bool urgent) {
    // Qt 6.4 has no font features; the system font's digits are of one width already.
    return Font::sized(12, urgent ? QFont::Medium : QFont::Normal);
}

QColor SwitcherRowView::symbolColor(SwitcherRow::Group group, const QWidget* widget) {
    switch (group) {
    case SwitcherRow::Group::needsYou:
        return Tokens::color(Color::warning, widget);
    case SwitcherRow::Group::working:
        return Tokens::color(Color::working, widget);
    // Takes in the other sessions and the repositories, which share the quiet colour.
    default:
        return Tokens::color(Color::inkTertiary, widget);
    }
}

// With a rectangle from 0 to 680, the symbol takes 12 to 32 and the texts start at 44. A plain
// status 100 wide sits at 568 to 668 and moves the right limit to 552, which leaves 508 for title
// and detail.
SwitcherRowView::Layout SwitcherRowView::layout(const SwitcherRow& row, const QRectF& rect) {
    Layout laid;
    const qreal middle = rect.center().y();
    qreal left = rect.left() + padding;
    qreal right = rect.right() - padding;
    laid.symbol = QRectF(left, middle - symbolFrame / 2, symbolFrame, symbolFrame);
    left += symbolFrame + spacing;

    if (row.status) {
        const qreal text = QFontMetricsF(statusFont(row.isUrgent)).horizontalAdvance(*row.status);
        // An urgent status is 11 wider than its text, for the dot and the gap behind it; `paint`
        // shifts the text by the same sum.
        const qreal width = text + (row.isUrgent ? dotSize + dotSpacing : 0);
        laid.status = QRectF(right - width, rect.top(), width, rect.height());
        right -= width + minimumGap;
    }

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF detailMetrics(detailFont());
    // A wide status in a narrow rectangle can push the right limit past the left one, so the width
    // is held at zero or above.
    const qreal available = qMax<qreal>(0, right - left);
    const qreal titleWanted = titleMetrics.horizontalAdvance(row.title);
    qreal detailLeast = 0;
    if (!row.detail.isEmpty())
        detailLeast = detailMetrics.horizontalAdvance(QStringLiteral("\u2026")) + textSpacing;
    // The title gives way only when it would take the room of the detail's ellipsis and the gap
    // before it. With 508 available and 22 kept for these, a title 300 wide stays whole and one
    // 600 wide is cut to 486.
    const qreal titleWidth = qMin(titleWanted, qMax<qreal>(0, available - detailLeast));
    // The extra half pixel keeps a text that fits exactly from being elided through rounding.
    laid.titleText = titleMetrics.elidedText(row.title, Qt::ElideRight, titleWidth + 0.5);
    laid.title = QRectF(left, rect.top(), titleWidth, rect.height());
    if (!row.detail.isEmpty()) {
        const qreal detailLeft = left + titleWidth + textSpacing;
        const qreal detailWidth = qMax<qreal>(0, left + available - detailLeft);
        laid.detailText = detailMetrics.elidedText(row.detail, Qt::ElideMiddle, detailWidth + 0.5);
        laid.detail = QRectF(detailLeft, rect.top(), detailWidth, rect.height());
    }
    return laid;
}

void SwitcherRowView::paint(QPainter* painter, const QRectF& rect, const SwitcherRow& row, bool isSelected,
                            const QWidget* widget) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Filled before anything else, so that the symbol and the texts lie on top of the highlight.
    if (isSelected) {
        QColor fill = Tokens::color(Color::ink, widget);
        fill.setAlphaF(0.09f);
        QPainterPath shape;
        shape.addRoundedRect(rect, radius, radius);
        painter->fillPath(shape, fill);
    }
    const Layout laid = layout(row, rect);
    const QRectF symbol(laid.symbol.center().x() - symbolSize / 2, laid.symbol.center().y() - symbolSize / 2,
                        symbolSize, symbolSize);
    Symbols::paint(painter, symbol, row.symbol, symbolColor(row.group, widget), SymbolWeight::medium);

    painter->setFont(titleFont());
    painter->setPen(Tokens::color(Color::ink, widget));
    // One more pixel on the right keeps a fractional text width from clipping the last glyph.
    painter->drawText(laid.title.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, laid.titleText);
    if (!laid.detailText.isEmpty()) {
        painter->setFont(detailFont());
        painter->setPen(Tokens::color(Color::inkTertiary, widget));
        painter->drawText(laid.detail.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          laid.detailText);
    }
    if (row.status) {
        QRectF text = laid.status;
        const QColor warning = Tokens::color(Color::warning, widget);
        if (row.isUrgent) {
            // The dot has no outline; the pen must be set again below, as text drawn without a pen
            // would not show.
            painter->setPen(Qt::NoPen);
            painter->setBrush(warning);
            painter->drawEllipse(QRectF(text.left(), text.center().y() - dotSize / 2, dotSize, dotSize));
            text.setLeft(text.left() + dotSize + dotSpacing);
        }
        painter->setFont(statusFont(row.isUrgent));
        painter->setPen(row.isUrgent ? warning : Tokens::color(Color::inkTertiary, widget));
        painter->drawText(text.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter, *row.status);
    }
    painter->restore();
}

} // namespace corvask
