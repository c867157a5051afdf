/*
 * Shows a short text measured and painted by TabularDigits. Both use the widget's font, so the
 * size hint matches what is drawn.
 */
#include "app/ui/tabular_count.h"

#include "app/ui/tabular_digits.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace corvask {

TabularCount::TabularCount(const QString& text, Color color, const QFont& font, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color) {
    setFont(font);
    setAccessibleName(text);
}

void TabularCount::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize TabularCount::sizeHint() const {
    // Rounded up so that a fractional width does not clip the last character.
    return {int(std::ceil(TabularDigits::width(font(), m_text))), QFontMetrics(font()).height()};
}

void TabularCount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Tokens::color(m_color, this));
    TabularDigits::paint(&painter, QRectF(rect()), Qt::AlignLeft, m_text);
}

} // namespace corvask
