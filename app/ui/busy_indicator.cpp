/*
 * A timer that runs only between show and hide advances an angle, and each tick asks for a repaint
 * that draws the arc from it over a full ring.
 */
#include "app/ui/busy_indicator.h"

#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Working"));
    timer.setInterval(50);
    connect(&timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 50 ms make a turn in about 600 ms; 330 wraps to 0.
        angle = (angle + 30) % 360;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(QPointF(width() / 2.0 - 6.5, height() / 2.0 - 6.5), QSizeF(13, 13));
    painter.setPen(QPen(Tokens::color(Color::hairline, this), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Tokens::color(Color::inkSecondary, this), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, counter-clockwise when positive, so the minus turns the
    // arc clockwise.
    painter.drawArc(ring, -angle * 16, 100 * 16);
}

} // namespace corvask
