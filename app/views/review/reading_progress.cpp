/*
 * Paints a caption such as "3 of 5 viewed" followed by a small rounded bar. setCounts() stores the
 * two numbers, and sizeHint() and paintEvent() both turn them into the same text in the same font,
 * so the width asked of the layout matches what is drawn.
 */
#include "app/views/review/reading_progress.h"

#include "app/ui/font.h"
#include "app/ui/tabular_digits.h"
#include "app/ui/tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace corvask {

ReadingProgress::ReadingProgress(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("readingProgress"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ReadingProgress::setCounts(int viewed, int total) {
    // The header's follow() calls this on each model signal it watches, so unchanged counts return
    // before causing a layout pass and a repaint.
    if (viewed == m_viewed && total == m_total) return;
    m_viewed = viewed;
    m_total = total;
    setAccessibleName(text(viewed, total));
    updateGeometry();
    update();
}

QString ReadingProgress::text(int viewed, int total) {
    if (viewed == total) return QStringLiteral("All ") + QString::number(total) + QStringLiteral(" viewed");
    return QString::number(viewed) + QStringLiteral(" of ") + QString::number(total) +
           QStringLiteral(" viewed");
}

// The max keeps an empty list from dividing by zero. With 3 of 5 viewed the fill is 64 * 3 / 5 =
// 38.4 pixels.
qreal ReadingProgress::fillWidth(int viewed, int total) {
    return qreal(trackWidth) * viewed / std::max(total, 1);
}

QSize ReadingProgress::sizeHint() const {
    const QFont font = Font::style(TextStyle::caption);
    // Rounded up as in paintEvent(), so the track ends exactly at the hinted width.
    const int textWidth = int(std::ceil(TabularDigits::width(font, text(m_viewed, m_total))));
    return {textWidth + spacing + trackWidth, QFontMetrics(font).height()};
}

void ReadingProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString shown = text(m_viewed, m_total);
    painter.setFont(Font::style(TextStyle::caption));
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    const int textWidth = int(std::ceil(TabularDigits::width(painter.font(), shown)));
    TabularDigits::paint(&painter, QRectF(0, 0, textWidth, height()), Qt::AlignLeft, shown);

    const QRectF track(textWidth + spacing, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const qreal radius = trackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::color(Color::chip, this));
    painter.drawRoundedRect(track, radius, radius);
    const qreal fill = fillWidth(m_viewed, m_total);
    if (fill <= 0) return;
    painter.setBrush(Tokens::color(m_viewed == m_total ? Color::positive : Color::inkSecondary, this));
    // A fill narrower than the bar is high gets a smaller horizontal radius: 1 of 64 files is 1
    // pixel wide, with radius 0.5 instead of 2.
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(fill, trackHeight)), std::min(radius, fill / 2),
                            radius);
}

} // namespace corvask
