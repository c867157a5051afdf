/*
 * Draws a label's text in a colour token by bringing its palette in line with the token just
 * before each paint.
 */
#include "app/ui/token_label.h"

namespace corvask {

TokenLabel::TokenLabel(const QString& text, Color color, const QFont& font, QWidget* parent)
    : QLabel(text, parent), m_color(color) {
    setTextFormat(Qt::PlainText);
    setFont(font);
}

void TokenLabel::setColor(Color color) {
    if (m_color == color) return;
    m_color = color;
    update();
}

void TokenLabel::paintEvent(QPaintEvent* event) {
    const QColor wanted = Tokens::color(m_color, this);
    // Setting a palette asks for another paint, so it is set only when the colour differs.
    if (palette().color(QPalette::WindowText) != wanted) {
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, wanted);
        setPalette(colors);
    }
    QLabel::paintEvent(event);
}

} // namespace corvask
