/*
 * Draws one line of text cut to the label's current width, and offers the full text as a tooltip
 * when something was cut. Painting and the tooltip both go through shownText(), so they agree on
 * what fits.
 */
#include "app/views/sheets/elided_label.h"

#include "app/shell/plain_tool_tip.h"

#include <QPainter>

namespace corvask {

ElidedLabel::ElidedLabel(const QString& text, Color color, const QFont& font, Qt::TextElideMode mode,
                         QWidget* parent)
    : QLabel(text, parent), m_color(color), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    // Ignoring the width hint lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {40, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), m_mode, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Tokens::color(m_color, this));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // An empty string removes the tooltip once the text fits again.
    setToolTip(shownText() == text() ? QString() : plainToolTip(text()));
}

} // namespace corvask
