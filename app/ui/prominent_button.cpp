/*
 * Draws a filled button with a bolder title, and leaves sizes and painting to `QPushButton` while
 * it is not prominent. The size hints, `shownTitle()` and `paintEvent()` share one sum of widths:
 * the padding on both sides, 2 pixels for the fill's inset, and 5 between symbol and title. A
 * change to one of these has to be made in each of them, or titles are cut or misplaced.
 */
#include "app/ui/prominent_button.h"

#include "app/ui/tokens.h"

#include <QPainter>

#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

namespace corvask {

void ProminentButton::setProminent(bool on) {
    if (prominent == on) return;
    prominent = on;
    // The size hints depend on the look, so the layout has to ask again besides the repaint.
    updateGeometry();
    update();
}

void ProminentButton::setColors(Color fill, Color ink) {
    fillColor = fill;
    inkColor = ink;
    update();
}

QFont ProminentButton::titleFont() const {
    QFont font = this->font();
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize ProminentButton::sizeHint() const {
    const QSize plain = QPushButton::sizeHint();
    if (!prominent) return plain;
    const int icon = this->icon().isNull() ? 0 : iconSize().width() + 5;
    // Rounded up so that the title fits at the hinted width: 60.3 becomes 61, the hint without an
    // icon 61 + 2 + 26 = 89, and `shownTitle()` finds room for 61.
    const int title = int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(text())));
    return {title + icon + 2 + 2 * padding, plain.height()};
}

QSize ProminentButton::minimumSizeHint() const {
    if (!prominent) return QPushButton::minimumSizeHint();
    // Room for the symbol and the ellipsis: a narrower place cuts the title rather than the button.
    const int icon = this->icon().isNull() ? 0 : iconSize().width() + 5;
    return {QFontMetrics(titleFont()).horizontalAdvance(QStringLiteral("…")) + icon + 2 + 2 * padding,
            sizeHint().height()};
}

QString ProminentButton::shownTitle() const {
    if (!prominent) return text();
    const int symbol = icon().isNull() ? 0 : iconSize().width() + 5;
    const int room = width() - 2 - 2 * padding - symbol;
    const QFontMetricsF metrics(titleFont());
    if (metrics.horizontalAdvance(text()) <= room) return text();
    // The room goes below zero when the button is narrower than its padding and symbol.
    return metrics.elidedText(text(), Qt::ElideRight, std::max(room, 0));
}

void ProminentButton::paintEvent(QPaintEvent* event) {
    if (!prominent) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Tokens::color(fillColor, this);
    QColor ink = Tokens::color(inkColor, this);
    if (!isEnabled()) {
        fill.setAlphaF(0.3);
        ink.setAlphaF(0.75);
    } else if (isDown()) {
        // A factor under 100 darkens, so a pressed button gets darker in the dark appearance and
        // lighter in the light one.
        fill = fill.lighter(Tokens::isDark(this) ? 90 : 130);
    }
    // The pixel at each side is the 2 counted in the width sums.
    const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    if (hasFocus()) {
        painter.setPen(QPen(Tokens::color(Color::accent, this), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 6.5, 6.5);
    }
    painter.setFont(titleFont());
    painter.setPen(ink);
    const QString title = shownTitle();
    if (icon().isNull()) {
        painter.drawText(box, Qt::AlignCenter, title);
        return;
    }
    // The symbol sits before the title, the pair centred.
    const QSize symbol = iconSize();
    // Measured with the title font set on the painter above.
    const int width = symbol.width() + 5 + painter.fontMetrics().horizontalAdvance(title);
    // With a 16 pixel symbol and a title of 60, the pair is 81 wide; at the hinted width of 109
    // the centred start is 54.5 - 40.5 = 14, just the padding inside the fill. In a narrower
    // button the padding wins.
    const qreal left = std::max(box.left() + padding, box.center().x() - width / 2.0);
    const QPixmap pixmap = icon().pixmap(symbol, devicePixelRatio());
    painter.drawPixmap(QPointF(left, box.center().y() - symbol.height() / 2.0), pixmap);
    painter.drawText(QRectF(left + symbol.width() + 5, box.top(), width, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
}

} // namespace corvask
