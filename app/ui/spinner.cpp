#include "app/ui/spinner.h"

#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask {

namespace {

constexpr int spokes = 12;

} // namespace

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void Spinner::paint(QPainter& painter, const QRectF& rect, int step, const QColor& ink) {
    const qreal radius = qMin(rect.width(), rect.height()) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    for (int spoke = 0; spoke < spokes; ++spoke) {
        QColor shade = ink;
        shade.setAlphaF(float(0.15 + 0.85 * ((spoke + spokes - step) % spokes) / double(spokes - 1)));
        painter.setPen(QPen(shade, qMax(1.5, radius / 4), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, radius * 0.5), QPointF(0, radius * 0.95));
        painter.rotate(360.0 / spokes);
    }
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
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
