/*
 * Draws a turning busy indicator in one of two looks, spokes or a ring. A timer advances `m_step`
 * from 0 to 11 and round again, and each tick asks for a repaint that draws that step. Showing the
 * widget starts the timer and hiding it stops it, with the step kept in between.
 */
#include "app/ui/spinner.h"

#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask {

namespace {

// Both looks go round in twelve steps.
constexpr int steps = 12;

void paintRing(QPainter& painter, const QRectF& rect, int step, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(QPointF(rect.center().x() - 6.5, rect.center().y() - 6.5), QSizeF(13, 13));
    painter.setPen(QPen(Tokens::color(Color::hairline, widget), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Tokens::color(Color::inkSecondary, widget), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counterclockwise, so the negative start turns
    // the arc clockwise by 30 degrees a step: step 3 starts at -90 degrees, or -1440.
    painter.drawArc(ring, -step * (360 / steps) * 16, 100 * 16);
    painter.restore();
}

} // namespace

Spinner::Spinner(int side, QWidget* parent) : Spinner(Look::spokes, QSize(side, side), parent) {}

Spinner::Spinner(Look look, QSize size, QWidget* parent) : QWidget(parent), m_look(look) {
    setFixedSize(size);
    setAccessibleName(QStringLiteral("Working"));
    // Milliseconds per step: a full turn takes 600 for the ring and 960 for the spokes.
    m_timer.setInterval(look == Look::ring ? 50 : 80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % steps;
        update();
    });
}

void Spinner::paint(QPainter& painter, const QRectF& rect, int step, const QColor& ink) {
    const qreal radius = qMin(rect.width(), rect.height()) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    for (int spoke = 0; spoke < steps; ++spoke) {
        QColor shade = ink;
        // Opacity climbs from 0.15 to 1 around the circle. At step 3, spoke 3 is faintest and
        // spoke 2, just behind it, is opaque. Adding `steps` keeps the remainder from going
        // negative for steps up to 12.
        shade.setAlphaF(float(0.15 + 0.85 * ((spoke + steps - step) % steps) / double(steps - 1)));
        painter.setPen(QPen(shade, qMax(1.5, radius / 4), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, radius * 0.5), QPointF(0, radius * 0.95));
        painter.rotate(360.0 / steps);
    }
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_look == Look::ring)
        paintRing(painter, rect(), m_step, this);
    else
        paint(painter, rect(), m_step, Tokens::color(Color::inkSecondary, this));
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace corvask
