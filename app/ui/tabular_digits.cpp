/*
 * Measures and draws text one character at a time, giving digits a common cell. `width` and
 * `paint` share `digitCell` and `advance`, so the measured width equals the distance painted.
 */
#include "app/ui/tabular_digits.h"

#include <QFontMetricsF>
#include <QPainter>

namespace corvask::TabularDigits {

namespace {

qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

qreal advance(const QFontMetricsF& metrics, qreal cell, QChar character) {
    // `isDigit` also accepts decimal digits outside ASCII, which get the same cell.
    return character.isDigit() ? cell : metrics.horizontalAdvance(character);
}

} // namespace

qreal width(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal total = 0;
    for (QChar character : text)
        total += advance(metrics, cell, character);
    return total;
}

void paint(QPainter* painter, const QRectF& rect, Qt::Alignment alignment, const QString& text) {
    const QFontMetricsF metrics(painter->font());
    const qreal cell = digitCell(metrics);
    const qreal total = width(painter->font(), text);
    // Left is the fallback for an alignment with neither right nor horizontal centre.
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - total;
    else if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - total / 2;
    // Centres ascent plus descent: with 12 and 4 around a centre of 10 the baseline is 14, and the
    // text spans 2 to 18.
    const qreal baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    for (QChar character : text) {
        const qreal step = advance(metrics, cell, character);
        const qreal glyph = metrics.horizontalAdvance(character);
        // A glyph 5 wide in a cell of 8 moves right by 1.5; for a non-digit the two widths are
        // equal and the shift is zero.
        painter->drawText(QPointF(x + (step - glyph) / 2, baseline), QString(character));
        x += step;
    }
}

} // namespace corvask::TabularDigits
